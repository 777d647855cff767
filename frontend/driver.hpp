// The macro's entry: argument tokens in, the expansion out.
#pragma once

#include "environment.hpp"
#include "expansion.hpp"
#include "tokens.hpp"

namespace quillmark {

/// The entry with the environment given: the arguments are parsed, and their
/// error returned if they are malformed. Otherwise it documents the crate
/// that CARGO_MANIFEST_DIR names: one string literal holding the Markdown, or
/// the compile error of a failure to find, read or document the manifest.
Expansion quillmark(const Tokens& args, const Environment& environment);

/// The entry as the compiler runs it, in the process environment.
Expansion quillmark(const Tokens& args);

}  // namespace quillmark

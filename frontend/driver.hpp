// The macro's entry: argument tokens in, expansion tokens out.
#pragma once

#include "environment.hpp"
#include "expansion.hpp"
#include "host.hpp"

namespace quillmark {

/// The registered entry, reading CARGO_MANIFEST_DIR from the process environment.
Expansion quillmark(host::Host& host, host::TokenStream args);

/// The entry with the environment given: the arguments are parsed, and their
/// diagnostic returned if they are malformed. Otherwise it documents the
/// crate that CARGO_MANIFEST_DIR names: one string literal holding the
/// Markdown, or the compile error of a manifest or file failure. The
/// expansion is abandoned when the variable is unset or not Unicode.
Expansion quillmark(host::Host& host, host::TokenStream args, const Environment& environment);

}  // namespace quillmark

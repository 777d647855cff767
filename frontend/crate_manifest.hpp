// Which manifest documents a crate: Cargo.toml, or the Cargo.toml.orig that
// `cargo package` keeps beside the Cargo.toml it rewrites without comments.
// The macro's driver and the command both choose this way.
#pragma once

#include <string>

#include "quillmark/result.hpp"

namespace quillmark {

/// The manifest text of the crate in `directory`: Cargo.toml, or
/// Cargo.toml.orig when Cargo.toml holds no doc comments and the .orig file
/// does (then `*from_original`, when given, is set). Cargo.toml.orig is read
/// only then, and a failure to read it is ignored. A failure to read
/// Cargo.toml gives "Can't open Cargo.toml: " and the error's rendering.
Result<std::string> read_manifest(const std::string& directory, bool* from_original = nullptr);

}  // namespace quillmark

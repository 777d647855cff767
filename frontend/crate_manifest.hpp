// Which manifest documents a crate: Cargo.toml, or the Cargo.toml.orig that
// `cargo package` keeps beside the Cargo.toml it rewrites without comments.
// The macro's driver and the command both choose this way.
#pragma once

#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

/// A crate's manifest as read: its text, and the name of the file it came
/// from ("Cargo.toml" or "Cargo.toml.orig").
struct CrateManifest {
  std::string text;
  std::string_view file_name;
};

/// Returns the manifest of the crate in `directory`: Cargo.toml, or
/// Cargo.toml.orig when Cargo.toml holds no doc comments and the .orig file
/// does. Cargo.toml.orig is read only then, and a failure to read it is
/// ignored. A failure to read Cargo.toml gives "Can't open Cargo.toml: " and
/// the error's rendering.
Result<CrateManifest> read_manifest(const std::string& directory);

}  // namespace quillmark

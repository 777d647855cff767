// Which manifest documents a crate: Cargo.toml, or the Cargo.toml.orig that
// `cargo package` keeps beside the Cargo.toml it rewrites without comments.
// The macro's driver and the command both choose this way.
#pragma once

#include <string>
#include <string_view>

#include "quillmark/result.hpp"
#include "text_file.hpp"

namespace quillmark {

/// A crate's manifest as read: its text, and the name of the file it came
/// from ("Cargo.toml" or "Cargo.toml.orig").
struct CrateManifest {
  std::string text;
  std::string_view file_name;
};

/// Returns the manifest of the crate in `directory`: Cargo.toml, or
/// Cargo.toml.orig when Cargo.toml holds no doc comments and the .orig file
/// does. Each must be a regular file. Cargo.toml.orig is read only then, and
/// a failure to read it is ignored. A failure to read Cargo.toml is as
/// read_manifest_file gives it.
Result<CrateManifest> read_manifest(const std::string& directory);

/// Reads the manifest at `path`, a file that `accept` admits (see
/// read_text_file), and fails with "Can't open SHOWN: " and the error's
/// rendering when it cannot; a file larger than a manifest may be fails
/// with kManifestTooLarge, unread.
Result<std::string> read_manifest_file(const std::string& path, std::string_view shown,
                                       Accept accept);

}  // namespace quillmark

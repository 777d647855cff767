#include "crate_manifest.hpp"

#include <utility>

#include "text_file.hpp"
#include "quillmark/engine.hpp"

namespace quillmark {

Result<CrateManifest> read_manifest(const std::string& directory) {
  Result<std::string> manifest = read_text_file(join_path(directory, "Cargo.toml"));
  if (!manifest) return fail("Can't open Cargo.toml: " + manifest.error());
  if (has_doc_comments(manifest.value())) {
    return CrateManifest{std::move(manifest).value(), "Cargo.toml"};
  }

  Result<std::string> original = read_text_file(join_path(directory, "Cargo.toml.orig"));
  if (original && has_doc_comments(original.value())) {
    return CrateManifest{std::move(original).value(), "Cargo.toml.orig"};
  }
  return CrateManifest{std::move(manifest).value(), "Cargo.toml"};
}

}  // namespace quillmark

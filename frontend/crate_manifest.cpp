#include "crate_manifest.hpp"

#include "manifest_file.hpp"
#include "quillmark/engine.hpp"

namespace quillmark {

Result<std::string> read_manifest(const std::string& directory, bool* from_original) {
  if (from_original != nullptr) *from_original = false;
  Result<std::string> manifest = read_text_file(join_path(directory, "Cargo.toml"));
  if (!manifest) return fail("Can't open Cargo.toml: " + manifest.error());
  if (has_doc_comments(manifest.value())) return manifest;

  Result<std::string> original = read_text_file(join_path(directory, "Cargo.toml.orig"));
  if (original && has_doc_comments(original.value())) {
    if (from_original != nullptr) *from_original = true;
    return original;
  }
  return manifest;
}

}  // namespace quillmark

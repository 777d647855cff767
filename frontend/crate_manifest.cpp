/*
 * Loads Cargo.toml, searches its text for doc comments, and turns to Cargo.toml.orig only when
 * that search finds none; both reads share one helper, which sets the error messages.
 */
#include "crate_manifest.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "quillmark/documentation.hpp"
#include "quillmark/engine.hpp"
#include "text_file.hpp"

namespace quillmark {

Result<std::string> read_manifest_file(const std::string& path, std::string_view shown,
                                       Accept accept) {
  Result<std::optional<std::string>> text = read_text_file(path, accept, kMaxManifestSize);
  if (!text) {
    Failure failure = std::move(text).failure();
    failure.message = "Can't open " + std::string(shown) + ": " + failure.message;
    return failure;
  }
  // A successful read can still hold no text: that is the file over kMaxManifestSize, reported
  // without the "Can't open" prefix.
  if (!text.value()) return fail(kManifestTooLarge);
  return std::move(*text.value());
}

Result<CrateManifest> read_manifest(const std::string& directory) {
  Result<std::string> manifest =
      read_manifest_file(join_path(directory, "Cargo.toml"), "Cargo.toml", Accept::RegularFile);
  if (!manifest) return std::move(manifest).failure();
  if (has_doc_comments(manifest.value())) {
    // The name is a view of a string literal, so it outlives this call.
    return CrateManifest{std::move(manifest).value(), "Cargo.toml"};
  }

  Result<std::string> original = read_manifest_file(join_path(directory, "Cargo.toml.orig"),
                                                    "Cargo.toml.orig", Accept::RegularFile);
  if (original && has_doc_comments(original.value())) {
    return CrateManifest{std::move(original).value(), "Cargo.toml.orig"};
  }
  // `manifest` is still intact here, because the earlier moves out of it both return.
  return CrateManifest{std::move(manifest).value(), "Cargo.toml"};
}

}  // namespace quillmark

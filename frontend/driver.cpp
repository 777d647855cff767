#include "driver.hpp"

#include <string>
#include <utility>

#include "args.hpp"
#include "crate_manifest.hpp"
#include "quillmark/diagnostic.hpp"
#include "shown_path.hpp"
#include "text_file.hpp"

namespace quillmark {
namespace {

/// A failure to find, read or document the manifest, reported at the
/// invocation.
Expansion error(std::string message) {
  return Expansion{Expansion::Kind::Error, std::move(message), std::nullopt};
}

/// A failure of the manifest at `path`, whose text is `text` (or none at
/// hand): the message, then where it lies and what to do, in the form of
/// rustc's own errors, which rustc indents under the message's first line.
Expansion manifest_error(const Failure& failure, const std::string& path, std::string_view text) {
  std::string message = failure.message;
  std::string details = failure_details(failure, shown_path(path), text);
  if (!details.empty()) {
    details.pop_back();  // its last line feed: rustc ends the message's line itself
    message += '\n';
    message += details;
  }
  return error(std::move(message));
}

Expansion document_crate(const Args& args, const Environment& environment) {
  const Result<std::string> directory = env_var(environment, "CARGO_MANIFEST_DIR");
  if (!directory) {
    return error(directory.error() +
                 ": cargo sets it to the crate's folder, where quillmark! reads Cargo.toml");
  }

  Result<CrateManifest> manifest = read_manifest(directory.value());
  if (!manifest) {
    return manifest_error(manifest.failure(), join_path(directory.value(), "Cargo.toml"), {});
  }

  Result<std::string> markdown = process_toml(manifest.value().text, args);
  if (!markdown) {
    return manifest_error(markdown.failure(),
                          join_path(directory.value(), manifest.value().file_name),
                          manifest.value().text);
  }

  return Expansion{Expansion::Kind::Literal, std::move(markdown).value(), std::nullopt};
}

}  // namespace

Expansion quillmark(const Tokens& args, const Environment& environment) {
  const ParsedArgs parsed = parse_args(args);
  // Empty input yields a default `Args`, not nothing, so it passes this test.
  if (!parsed.args) {
    return Expansion{Expansion::Kind::ArgumentError, std::string(parsed.error.message),
                     parsed.error.anchor};
  }
  return document_crate(*parsed.args, environment);
}

Expansion quillmark(const Tokens& args) {
  return quillmark(args, process_environment());
}

}  // namespace quillmark

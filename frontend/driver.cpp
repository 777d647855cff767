#include "driver.hpp"

#include <string>
#include <utility>

#include "args.hpp"
#include "crate_manifest.hpp"

namespace quillmark {
namespace {

/// A failure to find, read or document the manifest, reported at the
/// invocation.
Expansion error(std::string message) {
  return Expansion{Expansion::Kind::Error, std::move(message), std::nullopt};
}

Expansion document_crate(const Args& args, const Environment& environment) {
  const Result<std::string> directory = env_var(environment, "CARGO_MANIFEST_DIR");
  if (!directory) {
    return error(directory.error() +
                 ": cargo sets it to the crate's folder, where quillmark! reads Cargo.toml");
  }

  Result<CrateManifest> manifest = read_manifest(directory.value());
  if (!manifest) return error(std::move(manifest).error());

  Result<std::string> markdown = process_toml(manifest.value().text, args);
  if (!markdown) return error(std::move(markdown).error());

  return Expansion{Expansion::Kind::Literal, std::move(markdown).value(), std::nullopt};
}

}  // namespace

Expansion quillmark(const Tokens& args, const Environment& environment) {
  const ParsedArgs parsed = parse_args(args);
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

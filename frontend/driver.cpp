#include "driver.hpp"

#include "args.hpp"
#include "error.hpp"
#include "manifest_file.hpp"

namespace quillmark {
namespace {

Expansion document_crate(host::Host& host, const Args& args, const Environment& environment) {
  const Result<std::string> directory = env_var(environment, "CARGO_MANIFEST_DIR");
  if (!directory) return unwrap_failed(directory.error());

  const Result<std::string> manifest = read_manifest(directory.value());
  if (!manifest) return error(host, manifest.error());

  const Result<std::string> markdown = process_toml(manifest.value(), args);
  if (!markdown) return error(host, markdown.error());

  const host::TokenTree literal = host.new_string_literal(markdown.value());
  return Expansion{Expansion::Kind::Expanded, host.new_stream(&literal, 1), std::string()};
}

}  // namespace

Expansion quillmark(host::Host& host, host::TokenStream args) {
  return quillmark(host, args, process_environment());
}

Expansion quillmark(host::Host& host, host::TokenStream args, const Environment& environment) {
  const ParsedArgs parsed = parse_args(host, args);
  if (!parsed.args) return Expansion{Expansion::Kind::Failed, parsed.diagnostic, std::string()};
  return document_crate(host, *parsed.args, environment);
}

}  // namespace quillmark

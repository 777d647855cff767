/*
 * Turns the raw TOML text of a manifest's `readme` value into a path, no path, or a failure. The
 * value still has its quotes, so bare `false` and `true` are told apart from strings before any
 * decoding. The disk is consulted only when the value is empty; a README named by the manifest is
 * returned without checking that it exists.
 */
#include "package_readme.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "text_file.hpp"

namespace quillmark::cli {
namespace {

/// The text of a TOML string value, `"…"` or `'…'`; none for another value.
std::optional<std::string> string_value(std::string_view value) {
  // The size test comes first because front() and back() need a non-empty view, and a lone quote
  // would otherwise match itself.
  if (value.size() < 2 || value.front() != value.back()) return std::nullopt;
  const char quote = value.front();
  if (quote != '"' && quote != '\'') return std::nullopt;
  const std::string_view inner = value.substr(1, value.size() - 2);
  // Single quotes make a TOML literal string, so `'docs\new.md'` keeps its backslash and gains no
  // line break.
  if (quote == '\'') return std::string(inner);
  std::string text;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\' || i + 1 == inner.size()) {
      text += inner[i];
      continue;
    }
    const char escaped = inner[++i];
    switch (escaped) {
      case 't':
        text += '\t';
        break;
      case 'n':
        text += '\n';
        break;
      case '"':
      case '\\':
        text += escaped;
        break;
      default:
        return std::nullopt;  // an escape a path has no use for
    }
  }
  return text;
}

}  // namespace

Result<std::optional<std::string>> package_readme(const Documentation& documentation,
                                                  const std::string& folder) {
  const std::string_view value = documentation.readme_value;
  const auto beside = [&](std::string_view name) {
    return folder.empty() ? std::string(name) : join_path(folder, name);
  };
  if (value.empty()) {
    for (const char* name : {"README.md", "README.txt", "README"}) {
      const std::string path = beside(name);
      std::error_code ignored;
      // With an error code the test does not throw; a path that cannot be examined counts as
      // absent and the next name is tried.
      if (std::filesystem::is_regular_file(std::filesystem::u8path(path), ignored)) return {path};
    }
    return {std::nullopt};
  }
  if (value == "false") return {std::nullopt};
  if (value == "true") return {beside("README.md")};
  if (value.front() == '{' && value.find("workspace") != std::string_view::npos) {
    return fail(
        "the package's README is inherited from the workspace (`readme.workspace = true`), which "
        "only cargo resolves; name it as FILE, or choose the package with `cargo quillmark -p`");
  }
  if (std::optional<std::string> path = string_value(value)) {
    if (std::filesystem::u8path(*path).is_absolute()) return {*path};
    return {beside(*path)};
  }
  return fail("the package's `readme` is neither a path nor `false`: " + std::string(value));
}

}  // namespace quillmark::cli

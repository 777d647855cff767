#include "values.hpp"

#include <cstddef>
#include <optional>
#include <utility>

namespace quillmark::engine {
namespace {

/// Scanning state that carries over from one line of a value to the next.
struct BalanceScan {
  std::size_t depth = 0;  // open `[` and `{`; never negative, bounded by the input
  bool in_quote = false;

  /// Scans one piece and returns the part of it that belongs to the value
  /// (all of it, or what stands before a `#` comment), or nothing when a
  /// closing bracket closes nothing.
  std::optional<std::string_view> scan(std::string_view piece) {
    bool skip_next = false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const char c = piece[i];
      if (skip_next) {
        skip_next = false;
      } else if (in_quote) {
        if (c == '"' || c == '\'') {
          in_quote = false;
        } else if (c == '\\') {
          skip_next = true;
        }
      } else {
        switch (c) {
          case '"':
            in_quote = true;
            break;
          case '#':
            return piece.substr(0, i);
          case '[':
          case '{':
            ++depth;
            break;
          case '\\':
            skip_next = true;
            break;
          case ']':
          case '}':
            if (depth == 0) return std::nullopt;
            --depth;
            break;
          default:
            break;
        }
      }
    }
    return piece;
  }
};

}  // namespace

Result<std::string> get_balanced(std::string_view first, ManifestLines& lines) {
  BalanceScan scan;
  std::string value;
  std::string_view piece = first;
  for (;;) {
    const auto kept = scan.scan(piece);
    if (!kept) return fail("unbalanced source");
    value.append(*kept);
    if (scan.depth == 0) return value;
    const auto line = lines.next();
    if (!line) return fail("unbalanced source");
    piece = *line;
  }
}

Result<std::vector<std::string>> parse_feature_deps(std::string_view value, std::string_view key) {
  const std::string_view list = trim(value);
  if (!starts_with(list, "[") || !ends_with(list.substr(1), "]")) {
    std::string message = "Parse error while parsing dependency ";
    message.append(key);
    return fail(std::move(message));
  }
  std::string_view inner = list.substr(1, list.size() - 2);
  std::vector<std::string> entries;
  for (;;) {
    const std::size_t comma = inner.find(',');
    std::string_view entry = trim(inner.substr(0, comma));
    const std::size_t first = entry.find_first_not_of("\"'");
    entry = first == std::string_view::npos
                ? std::string_view()
                : entry.substr(first, entry.find_last_not_of("\"'") - first + 1);
    entry = trim(entry);
    if (!entry.empty()) entries.emplace_back(entry);
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
  return entries;
}

}  // namespace quillmark::engine

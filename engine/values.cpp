#include "values.hpp"

#include <cstddef>
#include <string>
#include <utility>

#include "strings.hpp"

namespace quillmark::engine {
namespace {

/// Scanning state that carries over from one line of a value to the next.
struct BalanceScan {
  std::size_t depth = 0;              // open `[` and `{`; never negative, bounded by the input
  StringKind run = StringKind::none;  // the string still open at the end of the last piece

  /// Whether the value is complete: nothing is open but, perhaps, a string
  /// that ends on its line.
  bool complete() const { return depth == 0 && !is_multiline(run); }

  /// Scans one piece and returns the part of it that belongs to the value
  /// (all of it, or what stands before a `#` comment), or nothing when a
  /// closing bracket closes nothing. A backslash outside a string hides the
  /// byte after it, on this piece only.
  std::optional<std::string_view> scan(std::string_view piece) {
    std::size_t i = 0;
    if (run != StringKind::none) {
      i = string_close(piece, 0, run);
      if (i == std::string_view::npos) return piece;
      run = StringKind::none;
    }
    for (; i < piece.size(); ++i) {
      switch (piece[i]) {
        case '"':
        case '\'': {
          const StringKind kind = string_opening(piece, i);
          const std::size_t close = string_close(piece, i + delimiter_size(kind), kind);
          if (close == std::string_view::npos) {
            run = kind;
            return piece;
          }
          i = close - 1;
          break;
        }
        case '#':
          return piece.substr(0, i);
        case '[':
        case '{':
          ++depth;
          break;
        case ']':
        case '}':
          if (depth == 0) return std::nullopt;
          --depth;
          break;
        case '\\':
          ++i;
          break;
        default:
          break;
      }
    }
    return piece;
  }
};

bool is_entry_quote(char c) {
  return c == '"' || c == '\'';
}

/// `text` without the `"` and `'` characters at either end.
std::string_view strip_entry_quotes(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_entry_quote(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && is_entry_quote(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

Result<std::string_view> get_balanced(std::string_view first, ManifestLines& lines,
                                      std::string& joined) {
  BalanceScan scan;
  auto kept = scan.scan(first);
  if (!kept) return fail("unbalanced source");
  if (scan.complete()) return *kept;
  joined.assign(*kept);
  for (;;) {
    // Every line inside a multi-line string belongs to it, blank and `#`
    // lines too, and keeps its line feed.
    const bool in_string = is_multiline(scan.run);
    const auto line = in_string ? lines.next_unfiltered() : lines.next();
    if (!line) return fail("unbalanced source");
    kept = scan.scan(*line);
    if (!kept) return fail("unbalanced source");
    if (in_string) joined += '\n';
    joined.append(*kept);
    if (scan.complete()) return std::string_view(joined);
  }
}

std::optional<std::string_view> FeatureDeps::next() {
  while (!done_) {
    const std::size_t comma = rest_.find(',');
    const std::string_view piece = rest_.substr(0, comma);
    if (comma == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(comma + 1);
    }
    const std::string_view entry = trim(strip_entry_quotes(trim(piece)));
    if (!entry.empty()) return entry;
  }
  return std::nullopt;
}

Result<FeatureDeps> parse_feature_deps(std::string_view value, std::string_view key) {
  const std::string_view list = trim(value);
  if (!starts_with(list, "[") || !ends_with(list.substr(1), "]")) {
    std::string message = "Parse error while parsing dependency ";
    message.append(key);
    return fail(std::move(message));
  }
  return FeatureDeps(list.substr(1, list.size() - 2));
}

}  // namespace quillmark::engine

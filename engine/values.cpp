#include "values.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace quillmark::engine {
namespace {

constexpr std::array<bool, 256> byte_set(std::string_view bytes) {
  std::array<bool, 256> set{};
  for (const char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// The bytes that end a run the balance scan can pass over without a look:
// outside a quoted run the ones that open a run, a bracket or a comment,
// close a bracket, or escape; inside one, the quotes that close it and the
// backslash.
constexpr std::array<bool, 256> kBalanceStopsOutside = byte_set("\"#[{]}\\");
constexpr std::array<bool, 256> kBalanceStopsInQuote = byte_set("\"'\\");

/// Scanning state that carries over from one line of a value to the next.
struct BalanceScan {
  std::size_t depth = 0;  // open `[` and `{`; never negative, bounded by the input
  bool in_quote = false;

  /// Scans one piece and returns the part of it that belongs to the value
  /// (all of it, or what stands before a `#` comment), or nothing when a
  /// closing bracket closes nothing. A backslash hides the byte after it,
  /// on this piece only.
  std::optional<std::string_view> scan(std::string_view piece) {
    const std::size_t size = piece.size();
    std::size_t i = 0;
    while (i < size) {
      if (in_quote) {
        while (i < size && !kBalanceStopsInQuote[byte(piece, i)]) ++i;
        if (i == size) break;
        if (piece[i] == '\\') {
          i += 2;
          continue;
        }
        in_quote = false;
        ++i;
        continue;
      }
      while (i < size && !kBalanceStopsOutside[byte(piece, i)]) ++i;
      if (i == size) break;
      switch (piece[i]) {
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
          ++i;  // and the byte after it
          break;
        default:  // `]` or `}`
          if (depth == 0) return std::nullopt;
          --depth;
          break;
      }
      ++i;
    }
    return piece;
  }

  static unsigned char byte(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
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
  if (scan.depth == 0) return *kept;
  joined.assign(*kept);
  for (;;) {
    const auto line = lines.next();
    if (!line) return fail("unbalanced source");
    kept = scan.scan(*line);
    if (!kept) return fail("unbalanced source");
    joined.append(*kept);
    if (scan.depth == 0) return std::string_view(joined);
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

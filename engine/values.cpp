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
  const char* outermost = nullptr;    // the `[` or `{` that opened depth 1 last
  const char* run_start = nullptr;    // where the string still open began
  const char* stray = nullptr;        // the closer that closed nothing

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
          const StringSpan string = string_at(piece, i);
          if (string.end == std::string_view::npos) {
            run = string.kind;
            run_start = piece.data() + i;
            return piece;
          }
          i = string.end - 1;
          break;
        }
        case '#':
          return piece.substr(0, i);
        case '[':
        case '{':
          if (depth++ == 0) outermost = piece.data() + i;
          break;
        case ']':
        case '}':
          if (depth == 0) {
            stray = piece.data() + i;
            return std::nullopt;
          }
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

/// `text` without the `"` and `'` characters at either end.
std::string_view strip_entry_quotes(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && FeatureDeps::is_quote(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && FeatureDeps::is_quote(text[last - 1])) --last;
  return text.substr(first, last - first);
}

/// A line that ManifestLines::next() gave, or nothing when it gave none.
std::optional<std::string_view> kept_line(std::string_view line) {
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace

std::string_view key_name(std::string_view key) {
  if (key.size() >= 2 && key.front() == '\'' && key.back() == '\'') {
    return key.substr(1, key.size() - 2);
  }
  const std::size_t first = key.find_first_not_of('"');
  if (first == std::string_view::npos) return key.substr(key.size());
  return key.substr(first, key.find_last_not_of('"') - first + 1);
}

std::string_view header_name(std::string_view part) {
  if (part.size() >= 2 && (part.front() == '"' || part.front() == '\'') &&
      part.back() == part.front()) {
    return part.substr(1, part.size() - 2);
  }
  return part;
}

bool declares_optional(std::string_view value) {
  value = trim(value);
  if (!starts_with(value, "{")) return false;
  constexpr std::string_view kOptional = "optional";
  std::size_t depth = 0;
  bool at_key = false;  // a key of the table itself may start here
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '"':
      case '\'': {
        const std::size_t end = string_at(value, i).end;
        if (end == std::string_view::npos) return false;
        i = end - 1;
        at_key = false;
        continue;
      }
      case '{':
      case '[':
        ++depth;
        at_key = depth == 1;
        continue;
      case '}':
      case ']':
        if (--depth == 0) return false;
        at_key = false;
        continue;
      case ',':
        at_key = depth == 1;
        continue;
      default:
        break;
    }
    if (is_ascii_space(c)) continue;
    if (at_key && starts_with(value.substr(i), kOptional)) {
      const std::string_view after = trim(value.substr(i + kOptional.size()));
      if (starts_with(after, "=") && optional_value(after.substr(1))) return true;
    }
    at_key = false;
  }
  return false;
}

namespace {

/// The failure of a value that `scan` found unbalanced, and what it found.
Failure unbalanced(const BalanceScan& scan, Unbalanced* fault) {
  if (fault != nullptr) {
    if (scan.stray != nullptr) {
      *fault = {Unbalanced::Kind::stray_closer, scan.stray};
    } else if (is_multiline(scan.run)) {
      *fault = {Unbalanced::Kind::string_open, scan.run_start};
    } else {
      *fault = {Unbalanced::Kind::bracket_open, scan.outermost};
    }
  }
  return fail("unbalanced source");
}

}  // namespace

bool key_declares_optional(std::string_view key, std::string_view value) {
  return key == "optional" && optional_value(value);
}

Result<std::string_view> get_balanced(std::string_view first, ManifestLines& lines,
                                      std::string& joined, Unbalanced* fault) {
  BalanceScan scan;
  auto kept = scan.scan(first);
  if (!kept) return unbalanced(scan, fault);
  if (scan.complete()) return *kept;
  joined.assign(*kept);
  for (;;) {
    // Every line inside a multi-line string belongs to it, blank and `#`
    // lines too, and keeps its line feed.
    const bool in_string = is_multiline(scan.run);
    const std::optional<std::string_view> line =
        in_string ? lines.next_unfiltered() : kept_line(lines.next());
    if (!line) return unbalanced(scan, fault);
    kept = scan.scan(*line);
    if (!kept) return unbalanced(scan, fault);
    if (in_string) joined += '\n';
    joined.append(*kept);
    if (scan.complete()) return std::string_view(joined);
  }
}

std::string_view FeatureDeps::trimmed(const char* piece, const char* comma) {
  return trim(
      strip_entry_quotes(trim(std::string_view(piece, static_cast<std::size_t>(comma - piece)))));
}

std::optional<FeatureDeps> parse_feature_deps(std::string_view value) {
  const std::string_view list = trim(value);
  if (!starts_with(list, "[") || !ends_with(list.substr(1), "]")) return std::nullopt;
  return FeatureDeps(list.substr(1, list.size() - 2));
}

}  // namespace quillmark::engine

// Readers for a `key = value` manifest line and a table header: the name a
// key or a header stands for, the value, which may run over several lines, a
// feature's list of names, and whether a dependency's value makes it optional.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lines.hpp"
#include "manifest_failures.hpp"
#include "quillmark/result.hpp"

namespace quillmark::engine {

/// Returns the name a key stands for: the text inside the quotes of a
/// literal key ('…'), otherwise the key without the `"` characters at either
/// end. The result is always a view into `key`.
std::string_view key_name(std::string_view key);

/// Returns the name the last part of a table header stands for: the text
/// inside the quotes when it is a quoted key ("…" or '…'), otherwise the
/// part itself.
std::string_view header_name(std::string_view part);

/// Whether a dependency's value is an inline table that says
/// `optional = true`: `optional` as a key of the table itself (at the start
/// of its contents or after a `,`, outside strings and nested tables and
/// arrays), followed by `=` and a value that optional_value() takes.
bool declares_optional(std::string_view value);

/// Whether a key of a dependency's own `[...dependencies.NAME]` table makes
/// the dependency optional: the key `optional` (its name, as key_name() gives
/// it) with a value that optional_value() takes, as in an inline table.
bool key_declares_optional(std::string_view key, std::string_view value);

/// Whether the value of an `optional` key turns it on: it begins with "true"
/// once trimmed.
inline bool optional_value(std::string_view value) {
  return starts_with(trim(value), "true");
}

/// Collects a value that starts with `first` (the text after the `=`, as it
/// stands) and goes on over further lines of `lines` while a `[` or `{` or a
/// multi-line string is open. Brackets inside a string do not count, nor
/// does the byte after a backslash, and a `#` outside a string cuts the rest
/// of its line. Strings open and close as string_at() and string_close()
/// say. A one-line string left open at the end of a line goes on over the
/// next while a bracket is open. The lines inside a multi-line string are
/// taken as they are, blank and `#` lines included, each after a line feed;
/// other pieces are joined without line feeds. Fails with "unbalanced source"
/// on a `]` or `}` that closes nothing, or when the lines run out while
/// something is still open; then `fault`, if given, says which of these it
/// was, and where.
///
/// A value that ends on its first line is a view into `first`. One that goes
/// on over further lines is joined in `joined`, whose content it replaces, and
/// is a view of it, valid until `joined` changes.
Result<std::string_view> get_balanced(std::string_view first, ManifestLines& lines,
                                      std::string& joined, Unbalanced* fault = nullptr);

/// The entries of a feature's value list, read one at a time: the pieces
/// between commas, trimmed and stripped of surrounding quotes, empty ones
/// dropped. The views point into the value.
class FeatureDeps {
 public:
  /// `inner` is the text between the list's brackets.
  explicit FeatureDeps(std::string_view inner)
      : at_(inner.data()), end_(inner.data() + inner.size()) {}

  /// The next entry, or nothing once the list is used up.
  inline std::optional<std::string_view> next();

  /// Whether `c` is a quote that an entry loses at either end.
  static bool is_quote(char c) { return c == '"' || c == '\''; }

 private:
  /// Whether `c` is a byte of a character other than ASCII, which may be
  /// Unicode white space.
  static bool is_high(char c) { return static_cast<unsigned char>(c) >= 0x80; }

  /// The entry of the piece from `piece` to `comma`, read in full: trimmed,
  /// stripped of the quotes at either end, trimmed again.
  static std::string_view trimmed(const char* piece, const char* comma);

  const char* at_;   // where the pieces not read yet begin
  const char* end_;  // the end of the list's text
};

// Lists can hold millions of short entries, so next() is inline and reads
// each piece in one pass of plain loops rather than through find() and three
// trims: white space, quotes and white space again at the front (none of them
// is a comma, so they stop at the piece's end), the rest up to the comma,
// then the same three at the back, down to the front's end at most. That
// gives the entry trimmed() gives whenever the white space met is ASCII. A
// byte of another character, which may be Unicode white space, stops all
// three steps at once, so a piece needs trimmed() only when such a byte is
// where the front or the back steps stop.
inline std::optional<std::string_view> FeatureDeps::next() {
  const char* const end = end_;
  const char* at = at_;
  while (at != end) {
    const char* const piece = at;
    const char* first = piece;
    while (first != end && is_ascii_space(*first)) ++first;
    while (first != end && is_quote(*first)) ++first;
    while (first != end && is_ascii_space(*first)) ++first;
    bool ascii = first == end || !is_high(*first);
    const char* comma = first;
    while (comma != end && *comma != ',') ++comma;
    at = comma == end ? end : comma + 1;

    const char* last = comma;
    if (ascii && last != first) {
      while (is_ascii_space(last[-1])) --last;  // stops at `*first`, which is no space
      while (last != first && is_quote(last[-1])) --last;
      while (last != first && is_ascii_space(last[-1])) --last;
      ascii = last == first || !is_high(last[-1]);
    }
    const std::string_view entry =
        ascii ? std::string_view(first, static_cast<std::size_t>(last - first))
              : trimmed(piece, comma);
    if (!entry.empty()) {
      at_ = at;
      return entry;
    }
  }
  at_ = end;
  return std::nullopt;
}

/// Reads a feature's value, a bracketed list, into its entries; nothing when
/// the value is no bracketed list.
std::optional<FeatureDeps> parse_feature_deps(std::string_view value);

}  // namespace quillmark::engine

// The strings of a manifest, as TOML writes them: which kind opens at a
// quote, and where it closes. The value reader and the doc comment detector
// both follow strings with these functions, so that they agree on where a
// multi-line string begins and ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillmark::engine {

/// A string's kind: "…" and '…' end on their line, """…""" and '''…''' may
/// run over several.
enum class StringKind : unsigned char { none, basic, literal, multiline_basic, multiline_literal };

inline bool is_multiline(StringKind kind) {
  return kind == StringKind::multiline_basic || kind == StringKind::multiline_literal;
}

/// Returns the number of quotes that open and close a string of `kind`.
inline std::size_t delimiter_size(StringKind kind) {
  return is_multiline(kind) ? 3 : 1;
}

/// Returns the kind of the string that opens at `text[at]`, which is `"` or `'`
/// outside any string: a multi-line one when two more of the same quote
/// follow.
inline StringKind string_opening(std::string_view text, std::size_t at) {
  const char quote = text[at];
  const bool triple = at + 2 < text.size() && text[at + 1] == quote && text[at + 2] == quote;
  if (quote == '"') return triple ? StringKind::multiline_basic : StringKind::basic;
  return triple ? StringKind::multiline_literal : StringKind::literal;
}

/// Returns where a string of `kind` whose text goes on at `text[from]`
/// closes: the index right after its closing quotes, or npos when it runs
/// past the end of `text`. A basic string closes at a `"` that no backslash escapes (a
/// backslash hides the byte after it, on this text only, so a quote is
/// escaped when an odd run of backslashes stands right before it); a literal
/// string closes at the next `'`, and has no escapes. A multi-line string
/// closes at three quotes, and up to two more quotes right after them belong
/// to it.
inline std::size_t string_close(std::string_view text, std::size_t from, StringKind kind) {
  const char quote = kind == StringKind::basic || kind == StringKind::multiline_basic ? '"' : '\'';
  const bool escapes = quote == '"';
  const bool multiline = is_multiline(kind);
  const std::size_t size = text.size();
  for (std::size_t at = from; at < size; ++at) {
    at = text.find(quote, at);
    if (at == std::string_view::npos) break;
    if (escapes) {
      std::size_t backslashes = 0;
      while (at - backslashes > from && text[at - backslashes - 1] == '\\') ++backslashes;
      if (backslashes % 2 == 1) continue;
    }
    if (!multiline) return at + 1;
    if (at + 2 >= size || text[at + 1] != quote || text[at + 2] != quote) continue;
    std::size_t end = at + 3;
    while (end < size && end < at + 5 && text[end] == quote) ++end;
    return end;
  }
  return std::string_view::npos;
}

/// A string that opens at a quote: its kind, and the index right after its
/// closing quotes, or npos when it runs past the end of the text.
struct StringSpan {
  StringKind kind;
  std::size_t end;
};

/// Returns the string that opens at `text[at]`, which is `"` or `'` outside
/// any string, with where it closes.
inline StringSpan string_at(std::string_view text, std::size_t at) {
  const StringKind kind = string_opening(text, at);
  return {kind, string_close(text, at + delimiter_size(kind), kind)};
}

}  // namespace quillmark::engine

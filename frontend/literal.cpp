#include "literal.hpp"

#include <cstddef>

#include "utf8.hpp"

namespace quillmark {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// Identifier characters, with every non-ASCII character counted in: the
/// text comes from the compiler's lexer, which has already checked them.
bool is_suffix_start(char c) {
  return is_ascii_alpha(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool is_suffix_continue(char c) {
  return is_suffix_start(c) || (c >= '0' && c <= '9');
}

bool is_suffix(std::string_view rest) {
  if (rest.empty()) return true;
  if (!is_suffix_start(rest[0])) return false;
  for (char c : rest) {
    if (!is_suffix_continue(c)) return false;
  }
  return true;
}

/// The end of a line at `pos`: a line feed, or a carriage return and line feed
/// (the compiler reads CRLF in source as LF). Returns its length, 0 if none.
std::size_t line_break_at(std::string_view text, std::size_t pos) {
  if (text[pos] == '\n') return 1;
  if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') return 2;
  return 0;
}

/// Takes the character at `pos` as it stands, a CRLF as one line feed; fails
/// on a carriage return of its own, which the compiler does not allow.
bool read_verbatim(std::string_view text, std::size_t& pos, std::string& value) {
  if (text[pos] == '\r') {
    if (line_break_at(text, pos) == 0) return false;
    value += '\n';
    pos += 2;
    return true;
  }
  value += text[pos];
  ++pos;
  return true;
}

/// Reads `\u{…}` starting just after the `u`; on success `pos` is past the `}`.
bool read_unicode_escape(std::string_view text, std::size_t& pos, std::string& value) {
  if (pos >= text.size() || text[pos] != '{') return false;
  ++pos;
  // The first character must be a digit: no leading underscore, no `\u{}`.
  if (pos >= text.size() || hex_digit(text[pos]) < 0) return false;
  char32_t scalar = 0;
  int digits = 0;
  for (; pos < text.size() && text[pos] != '}'; ++pos) {
    if (text[pos] == '_') continue;
    const int digit = hex_digit(text[pos]);
    if (digit < 0) return false;
    if (++digits > 6) return false;
    scalar = scalar * 16 + static_cast<char32_t>(digit);
  }
  if (pos >= text.size()) return false;  // no closing brace
  ++pos;
  if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return false;
  append_utf8(value, scalar);
  return true;
}

/// Reads the escape whose backslash is at `pos - 1`; on success `pos` is past it.
bool read_escape(std::string_view text, std::size_t& pos, std::string& value) {
  if (pos >= text.size()) return false;
  if (const std::size_t line_break = line_break_at(text, pos)) {
    // A backslash at the end of a line continues the string: the line break
    // and all white space after it are left out.
    pos += line_break;
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
      ++pos;
    }
    return true;
  }
  const char kind = text[pos++];
  switch (kind) {
    case 'n':
      value += '\n';
      return true;
    case 'r':
      value += '\r';
      return true;
    case 't':
      value += '\t';
      return true;
    case '\\':
    case '\'':
    case '"':
      value += kind;
      return true;
    case '0':
      value += '\0';
      return true;
    case 'x': {
      // Exactly two digits, and in a string at most 0x7F.
      if (pos + 1 >= text.size()) return false;
      const int high = hex_digit(text[pos]);
      const int low = hex_digit(text[pos + 1]);
      if (high < 0 || high > 7 || low < 0) return false;
      value += static_cast<char>(high * 16 + low);
      pos += 2;
      return true;
    }
    case 'u':
      return read_unicode_escape(text, pos, value);
    default:
      return false;
  }
}

/// A plain literal whose opening quote is at 0; `end` is set past the closing quote.
std::optional<std::string> decode_plain(std::string_view text, std::size_t& end) {
  std::string value;
  std::size_t pos = 1;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"') {
      end = pos + 1;
      return value;
    }
    if (c == '\\') {
      ++pos;
      if (!read_escape(text, pos, value)) return std::nullopt;
    } else if (!read_verbatim(text, pos, value)) {
      return std::nullopt;
    }
  }
  return std::nullopt;  // unterminated
}

/// A raw literal whose `r` is at 0; `end` is set past the closing delimiter.
std::optional<std::string> decode_raw(std::string_view text, std::size_t& end) {
  std::size_t pos = 1;
  while (pos < text.size() && text[pos] == '#') ++pos;
  const std::size_t hashes = pos - 1;
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  ++pos;

  std::string value;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"') {
      // The string ends at the first quote followed by as many `#` as opened it.
      std::size_t closing = 0;
      while (closing < hashes && pos + 1 + closing < text.size() &&
             text[pos + 1 + closing] == '#') {
        ++closing;
      }
      if (closing == hashes) {
        end = pos + 1 + hashes;
        return value;
      }
      value += c;
      ++pos;
    } else if (!read_verbatim(text, pos, value)) {
      return std::nullopt;
    }
  }
  return std::nullopt;  // unterminated
}

}  // namespace

std::optional<std::string> decode_string_literal(std::string_view source) {
  if (source.empty() || !is_valid_utf8(source)) return std::nullopt;
  std::size_t end = 0;
  std::optional<std::string> value;
  if (source[0] == '"') {
    value = decode_plain(source, end);
  } else if (source[0] == 'r') {
    value = decode_raw(source, end);
  }
  if (!value || !is_suffix(source.substr(end))) return std::nullopt;
  return value;
}

}  // namespace quillmark

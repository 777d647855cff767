/*
 * Builds a double-quoted, escaped copy of a byte string. Both public functions share one loop that
 * walks the input from left to right, decodes a scalar value per step and appends either an escape
 * or the original bytes. They differ in a single flag, which makes an encoded surrogate come out
 * as one code point instead of as malformed bytes.
 */
#include "rust_debug.hpp"

#include <cstdio>

#include "utf8.hpp"

namespace quillmark {

namespace {

void append_unicode_escape(std::string& out, char32_t scalar) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%lx}", static_cast<unsigned long>(scalar));
  out += buffer;
}

void append_byte_escape(std::string& out, unsigned char byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(byte));
  out += buffer;
}

void append_char(std::string& out, std::string_view encoded, char32_t scalar) {
  switch (scalar) {
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\\':
      out += "\\\\";
      return;
    case U'"':
      out += "\\\"";
      return;
    default:
      break;
  }
  const bool control = scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F);
  if (control) {
    append_unicode_escape(out, scalar);
  } else {
    out.append(encoded);
  }
}

/// An unpaired surrogate in WTF-8: ED A0..BF 80..BF.
bool is_encoded_surrogate(std::string_view text, std::size_t pos) {
  if (pos + 2 >= text.size()) return false;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  const auto b2 = static_cast<unsigned char>(text[pos + 2]);
  return b0 == 0xED && b1 >= 0xA0 && b1 <= 0xBF && b2 >= 0x80 && b2 <= 0xBF;
}

std::string quote(std::string_view bytes, bool wtf8) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (wtf8 && is_encoded_surrogate(bytes, pos)) {
      // 0xD000 holds the bits of the lead byte ED; for ED A0 80 the second byte adds 0x20 << 6,
      // giving 0xD800.
      const char32_t surrogate = 0xD000 |
                                 ((static_cast<unsigned char>(bytes[pos + 1]) & 0x3Fu) << 6) |
                                 (static_cast<unsigned char>(bytes[pos + 2]) & 0x3Fu);
      append_unicode_escape(out, surrogate);
      pos += 3;
      continue;
    }
    const Utf8Step step = decode_utf8(bytes, pos);
    if (step.valid) {
      append_char(out, bytes.substr(pos, step.length), step.scalar);
      pos += step.length;
    } else {
      for (std::size_t i = 0; i < step.length; ++i) {
        append_byte_escape(out, static_cast<unsigned char>(bytes[pos + i]));
      }
      pos += step.length;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string debug_quoted(std::string_view bytes) {
  return quote(bytes, false);
}

std::string debug_quoted_wtf8(std::string_view wtf8) {
  return quote(wtf8, true);
}

}  // namespace quillmark

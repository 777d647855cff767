/*
 * Checks, decodes and builds UTF-8, keeping no state between calls. One strict decoder decides
 * what is well formed; validation and the lossy conversion both advance by the length it returns,
 * which is never 0, so their loops end. The encoder checks nothing, and the UTF-16 conversion
 * relies on that to write unpaired surrogates.
 */
#include "utf8.hpp"

#include <cstdint>
#include <cstring>

namespace quillmark {

namespace {

unsigned char byte_at(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

/// Where the run of ASCII bytes that starts at `pos` ends, looked at eight
/// bytes at a time: the first byte at or after `pos` with its high bit set,
/// or where fewer than eight bytes are left.
std::size_t ascii_run_end(std::string_view text, std::size_t pos) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  // `pos` must not exceed the size, or this unsigned subtraction wraps round.
  for (; text.size() - pos >= 16; pos += 16) {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::memcpy(&first, text.data() + pos, sizeof first);
    std::memcpy(&second, text.data() + pos + 8, sizeof second);
    if (((first | second) & kHighBits) != 0) break;
  }
  for (; text.size() - pos >= 8; pos += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + pos, sizeof word);
    // Stops at the start of the word, not at the byte itself, so ASCII may still precede that
    // byte.
    if ((word & kHighBits) != 0) break;
  }
  return pos;
}

}  // namespace

Utf8Step decode_utf8(std::string_view text, std::size_t pos) {
  const unsigned char lead = byte_at(text, pos);
  if (lead < 0x80) return {lead, 1, true};

  // The length of the sequence and the range its second byte must lie in;
  // the narrowed ranges exclude overlong forms, surrogates and values above
  // U+10FFFF. Later bytes are plain continuation bytes.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t scalar = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    scalar = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    scalar = lead & 0x0Fu;
    // E0 9F BF would spell U+07FF, which fits in two bytes; ED A0 80 would spell U+D800, a
    // surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    scalar = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }

  std::size_t i = 1;
  for (; i < length; ++i) {
    if (pos + i >= text.size()) return {0, i, false};
    const unsigned char next = byte_at(text, pos + i);
    // The offending byte is not counted, so it is decoded afresh: E2 82 41 gives length 2, and the
    // `A` survives a lossy conversion.
    if (next < low || next > high) return {0, i, false};
    low = 0x80;
    high = 0xBF;
    // Each byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    scalar = (scalar << 6) | (next & 0x3Fu);
  }
  return {scalar, length, true};
}

std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    pos = ascii_run_end(text, pos);
    if (pos == text.size()) break;
    // Steps over the ASCII bytes left before a non-ASCII one in its word, or in a tail shorter
    // than eight bytes.
    if (byte_at(text, pos) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Step step = decode_utf8(text, pos);
    if (!step.valid) return pos;
    pos += step.length;
  }
  return std::string_view::npos;
}

void append_utf8(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    out += static_cast<char>(0xC0 | (scalar >> 6));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    out += static_cast<char>(0xE0 | (scalar >> 12));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (scalar >> 18));
    out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Step step = decode_utf8(text, pos);
    if (step.valid) {
      out.append(text.substr(pos, step.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    pos += step.length;
  }
  return out;
}

std::string wtf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
      const char32_t low = units[i + 1];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A lone D800 takes the three-byte form ED A0 80, which decode_utf8 rejects.
    append_utf8(out, unit);
  }
  return out;
}

}  // namespace quillmark

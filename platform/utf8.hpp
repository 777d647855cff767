// Strict UTF-8: decoding one scalar value at a time, validation, the lossy
// conversion that replaces malformed bytes with U+FFFD, and WTF-8 from UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark {

/// One step of decoding. `length` is at least 1: the bytes of the scalar
/// value when `valid`, otherwise the maximal prefix of a well-formed
/// sequence that starts at the position (a lone bad byte gives 1).
struct Utf8Step {
  char32_t scalar;
  std::size_t length;
  bool valid;
};

/// Decodes at `pos`, which must be less than `text.size()`. Overlong forms,
/// surrogates, values above U+10FFFF and truncated sequences are malformed.
Utf8Step decode_utf8(std::string_view text, std::size_t pos);

/// Where the first malformed sequence of `text` begins, or npos when the
/// whole text is well-formed UTF-8.
std::size_t first_invalid_utf8(std::string_view text);

/// True when the whole text is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view text) {
  return first_invalid_utf8(text) == std::string_view::npos;
}

/// Appends the UTF-8 encoding of `scalar` (a Unicode scalar value) to `out`.
void append_utf8(std::string& out, char32_t scalar);

/// The text with every maximal malformed sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

/// UTF-16 (as Windows hands it out) in WTF-8: surrogate pairs become one
/// scalar value, an unpaired surrogate is encoded like a scalar value would
/// be (so the result is valid UTF-8 exactly when the input is valid UTF-16).
std::string wtf8_from_utf16(std::u16string_view units);

}  // namespace quillmark

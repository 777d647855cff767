#include "lines.hpp"

namespace quillmark::engine {
namespace {

/// Length in bytes of the White_Space character that `text` starts with, or 0.
/// The set is Unicode's: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
/// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
std::size_t space_at(std::string_view text) {
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return is_ascii_space(text[0]) ? 1 : 0;
  if (text.size() < 2) return 0;
  const auto b1 = static_cast<unsigned char>(text[1]);
  if (b0 == 0xC2 && (b1 == 0x85 || b1 == 0xA0)) return 2;
  if (text.size() < 3) return 0;
  const auto b2 = static_cast<unsigned char>(text[2]);
  switch (b0) {
    case 0xE1:  // U+1680
      return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
    case 0xE2:
      if (b1 == 0x80) {  // U+2000..U+200A, U+2028, U+2029, U+202F
        const bool space = (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF;
        return space ? 3 : 0;
      }
      return b1 == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
    case 0xE3:                                  // U+3000
      return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

/// Length of the White_Space character that `text` ends with, or 0. UTF-8 is
/// self-synchronising, so a tail that spells such a character is one.
std::size_t space_before_end(std::string_view text) {
  if (text.empty()) return 0;
  // An ASCII last byte ends no longer sequence: it is the whole answer.
  if (static_cast<unsigned char>(text.back()) < 0x80) return is_ascii_space(text.back()) ? 1 : 0;
  for (std::size_t n = 2; n <= 3 && n <= text.size(); ++n) {
    if (space_at(text.substr(text.size() - n)) == n) return n;
  }
  return 0;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
  while (const std::size_t n = space_at(text)) text.remove_prefix(n);
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (const std::size_t n = space_before_end(text)) text.remove_suffix(n);
  return text;
}

std::size_t TrimmedLines::column(std::string_view trimmed) const {
  std::size_t column = 1;
  for (const char* at = text_.data() + start_; at < trimmed.data(); ++at) {
    if ((static_cast<unsigned char>(*at) & 0xC0) != 0x80) ++column;  // not a continuation byte
  }
  return column;
}

}  // namespace quillmark::engine

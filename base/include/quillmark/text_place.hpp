// Where a byte of a text stands, as rustc and cargo count places.
#pragma once

#include <cstddef>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

/// The place of byte `offset` of `text` (at most its size): the 1-based line,
/// lines ending at line feeds, and the 1-based column counted in characters,
/// every byte that does not continue a UTF-8 sequence starting one.
inline FailurePlace place_at(std::string_view text, std::size_t offset) {
  FailurePlace place{1, 1, {}};
  if (offset > text.size()) offset = text.size();
  for (std::size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++place.line;
      place.column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++place.column;
    }
  }
  return place;
}

}  // namespace quillmark

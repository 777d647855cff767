#include "terminal_text.hpp"

#include <cstdio>

#include "utf8.hpp"

namespace quillmark::cli {

std::string terminal_safe(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x7F) {  // most text: printable ASCII
      shown += text[pos++];
      continue;
    }
    const Utf8Step step = decode_utf8(text, pos);
    pos += step.length;
    if (!step.valid) {
      append_utf8(shown, U'\uFFFD');
    } else if (step.scalar == U'\t') {
      shown += '\t';
    } else if (step.scalar < 0x20) {
      append_utf8(shown, U'\u2400' + step.scalar);
    } else if (step.scalar == 0x7F) {
      append_utf8(shown, U'\u2421');
    } else if (step.scalar >= 0x80 && step.scalar <= 0x9F) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(step.scalar));
      shown += escaped;
    } else {
      shown.append(text.substr(pos - step.length, step.length));
    }
  }
  return shown;
}

}  // namespace quillmark::cli

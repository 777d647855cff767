/*
 * Rewrites text so that control characters and invalid UTF-8 reach a terminal as visible
 * characters. The appending function does the work for the other two, one of which splits at line
 * feeds first to keep them.
 */
#include "terminal_text.hpp"

#include <cstdio>

#include "utf8.hpp"

namespace quillmark::cli {

namespace {

bool printable_ascii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x7F;
}

}  // namespace

std::string terminal_safe(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  append_terminal_safe(shown, text);
  return shown;
}

void append_terminal_safe(std::string& shown, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (printable_ascii(text[pos])) {  // most text: runs of printable ASCII
      const std::size_t begin = pos;
      while (pos < text.size() && printable_ascii(text[pos])) ++pos;
      shown.append(text.substr(begin, pos - begin));
      continue;
    }
    const Utf8Step step = decode_utf8(text, pos);
    // Advancing before the branches lets each one finish without touching pos, so the last must
    // step back by the length to copy the original bytes.
    pos += step.length;
    if (!step.valid) {
      append_utf8(shown, U'\uFFFD');
    } else if (step.scalar == U'\t') {
      shown += '\t';
    } else if (step.scalar < 0x20) {
      // The scalar is the offset into the control pictures: ESC, 0x1B, becomes U+241B.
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
}

std::string safe_lines(std::string_view text) {
  std::string safe;
  for (;;) {
    const std::size_t feed = text.find('\n');
    append_terminal_safe(safe, text.substr(0, feed));
    if (feed == std::string_view::npos) return safe;
    // Added raw, since append_terminal_safe would turn it into U+240A.
    safe += '\n';
    text.remove_prefix(feed + 1);
  }
}

}  // namespace quillmark::cli

// How a fuzz target reports a broken property: a message on standard error and
// an abort, which libFuzzer records as a finding together with the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quillmark::fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", property);
  std::abort();
}

/// Shows a text with its bytes escaped, for the report of a broken property.
inline void dump(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s (%zu bytes): \"", what, text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", static_cast<unsigned>(byte));
    }
  }
  std::fputs("\"\n", stderr);
}

}  // namespace quillmark::fuzz

/*
 * Builds the expansions for failures that have no token to point at. Text for compile_error! goes
 * through the escaper because it will be lexed as Rust again; the message of an abandoned
 * expansion is passed on as it is.
 */
#include "error.hpp"

#include <cstdio>
#include <utility>

#include "utf8.hpp"

namespace quillmark {

std::string escape_message(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  std::size_t pos = 0;
  while (pos < message.size()) {
    const Utf8Step step = decode_utf8(message, pos);
    // Advances for malformed input too, so one bad byte becomes one U+FFFD and the loop goes on
    // behind it.
    pos += step.length;
    const char32_t c = step.valid ? step.scalar : U'\uFFFD';
    switch (c) {
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\\':
      case U'\'':
      case U'"':
        out += '\\';
        out += static_cast<char>(c);
        break;
      default:
        if (c >= 0x20 && c <= 0x7E) {
          out += static_cast<char>(c);
        } else {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%lx}", static_cast<unsigned long>(c));
          out += buffer;
        }
    }
  }
  return out;
}

std::string compile_error_source(std::string_view message) {
  return "::core::compile_error!{\"" + escape_message(message) + "\"}";
}

Expansion error(std::string_view message) {
  return Expansion{Expansion::Kind::Source, compile_error_source(message), std::nullopt};
}

Expansion unwrap_failed(std::string_view error_debug) {
  std::string message = "called `Result::unwrap()` on an `Err` value: ";
  message += error_debug;
  return Expansion{Expansion::Kind::Abandoned, std::move(message), std::nullopt};
}

}  // namespace quillmark

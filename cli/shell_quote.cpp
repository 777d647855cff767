/*
 * Settles in one scan whether the text can stay bare, and builds the quoted form only if not.
 */
#include "shell_quote.hpp"

namespace quillmark::cli {

std::string shell_quote(std::string_view text) {
  constexpr std::string_view kPlain = "-_./:=@%+,";
  // Empty text needs quotes, or the argument would vanish.
  bool plain = !text.empty();
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && kPlain.find(c) == std::string_view::npos) plain = false;
  }
  if (plain) return std::string(text);
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Single quotes allow no escapes, so this closes them, adds an escaped quote and reopens
      // them.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace quillmark::cli

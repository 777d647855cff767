/*
 * Feeds strings with control, C1 and malformed bytes to terminal_safe and compares what comes back
 * with the exact visible bytes.
 */
#include "terminal_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::cli {
namespace {

TEST(TerminalSafe, ShowsControlCharactersAsWhatTheyAre) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // Literals are split after some hex escapes because `\x` takes every hex digit that follows:
  // `\x07age` would absorb the `a`. The NUL case passes its length, 4, as the string would
  // otherwise stop at the NUL.
  const std::vector<Case> cases = {
      {"plain text, tabs and non-ASCII kept", "a\tb — 🦀 \\ \"", "a\tb — 🦀 \\ \""},
      {"an escape sequence that sets the title",
       "[pack\x1b]0;PWNED\x07"
       "age]",
       "[pack\xE2\x90\x9B]0;PWNED\xE2\x90\x87"
       "age]"},
      {"line feed and carriage return", "a\r\nb",
       "a\xE2\x90\x8D\xE2\x90\x8A"
       "b"},
      {"NUL and DEL", std::string("a\0b\x7F", 4),
       "a\xE2\x90\x80"
       "b\xE2\x90\xA1"},
      {"a C1 control character",
       "a\xC2\x9B"
       "31m",
       "a\\u{9b}31m"},
      {"bytes that are not UTF-8", "a\xFF\xC3", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_safe(c.text), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace quillmark::cli

#include "rust_debug.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

// A std::string, so that a row can hold a NUL byte.
struct QuoteCase {
  std::string bytes;
  const char* expected;
};

// Expected texts are what `{:?}` prints for an OsStr with these bytes.
TEST(RustDebug, QuotesLikeRustOsStrDebug) {
  const QuoteCase cases[] = {
      {"plain /path", R"("plain /path")"},
      {"a'b\"c\\d", R"("a'b\"c\\d")"},
      {std::string("\t\r\n\0", 4), R"("\t\r\n\0")"},
      {"\x01\x1B\x7F", R"("\u{1}\u{1b}\u{7f}")"},
      {"\xC2\x85", R"("\u{85}")"},
      {"caf\xC3\xA9 \xE2\x80\x94", "\"caf\xC3\xA9 \xE2\x80\x94\""},
      {"/tmp/\xFF", R"("/tmp/\xFF")"},
      {"\xED\xA0\x80", R"("\xED\xA0\x80")"},
      {"\xE2\x80", R"("\xE2\x80")"},
      {"\xF0\x90\x80", R"("\xF0\x90\x80")"},
      {"\xC0\x80", R"("\xC0\x80")"},
      {"\xF4\x90\x80\x80", R"("\xF4\x90\x80\x80")"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(debug_quoted(c.bytes), c.expected);
  }
}

TEST(RustDebug, Wtf8ShowsUnpairedSurrogatesAsUnicodeEscapes) {
  EXPECT_EQ(debug_quoted_wtf8("C:\\x\xED\xA0\x80y"), R"("C:\\x\u{d800}y")");
  // ED BF BF carries the bits of U+DFFF, the last surrogate.
  EXPECT_EQ(debug_quoted_wtf8("\xED\xBF\xBF"), R"("\u{dfff}")");
  EXPECT_EQ(debug_quoted_wtf8("\xFF"), R"("\xFF")");
}

}  // namespace
}  // namespace quillmark

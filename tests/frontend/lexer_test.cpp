// The test lexer is what the other front-end tests and the fuzz targets read
// their tokens with, so its token boundaries and carets are pinned down here.
#include "testing/lexer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark::test {
namespace {

/// The kinds of the top-level trees: Ident, Punct, Literal, Group.
std::string kinds(const Tokens& tokens) {
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); i += 1 + tokens[i].group_len) {
    out += "GIPL"[static_cast<int>(tokens[i].kind)];
  }
  return out;
}

TEST(TestTokens, LexesTokensAsTheRustLexerSplitsThem) {
  const struct {
    const char* source;
    const char* kinds;  ///< top-level trees
    std::size_t count;  ///< every entry, group contents included
  } cases[] = {
      {"feature_label = \"{feature}\"", "IPL", 3},
      {"r#feature_label", "I", 1},
      {"_ a1 \xC3\xA9t\xC3\xA9", "III", 3},
      {R"(r#"a"b"# r"x" "s"suffix)", "LLL", 3},
      {R"(b"x" br#"x"# c"x" cr"x")", "LLLL", 4},
      {R"('x' '\'' b'\n' 'a)", "LLLPI", 5},
      {"1 1.5 1. 0x1F_u8 1e10 2.5E-3f64 7usize", "LLLLLLL", 7},
      {"1..2 1.max", "LPPLLPI", 7},
      {"== = = :: ,", "PPPPPPP", 7},
      {"(a) [b] {c} ((()))", "GGGG", 9},
      {"a // line\n/* block /* nested */ */ b", "II", 2},
      {"::core::compile_error!{\"x\"}", "PPIPPIPG", 9},
  };
  for (const auto& c : cases) {
    const TestTokens input(c.source);
    EXPECT_EQ(kinds(input.tokens()), c.kinds) << c.source;
    EXPECT_EQ(input.tokens().size(), c.count) << c.source;
  }
}

TEST(TestTokens, GroupsCountTheirContents) {
  const TestTokens input("(a (b c)) d");
  const Tokens& t = input.tokens();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].group_len, 4u);
  EXPECT_EQ(t[2].group_len, 2u);
  EXPECT_EQ(t[5].text, "d");
}

TEST(Lex, ReportsTextItCannotLex) {
  const char* cases[] = {
      "\"unterminated",
      "r#\"unterminated\"",
      "'",
      "(",
      ")",
      "(]",
      "/* unterminated",
      "\\",
      "`",
      "a\xFF",
      "r#\"x\"",
      "b'x",
  };
  for (const char* source : cases) {
    EXPECT_FALSE(lex(source).ok()) << source;
  }
}

TEST(TestTokens, CaretsPointAtTheLexedToken) {
  const TestTokens input("feature_label == (x)\n  \"\xC3\xA9\"");
  EXPECT_EQ(input.caret(0), "^^^^^^^^^^^^^");
  EXPECT_EQ(input.caret(2), "               ^");
  EXPECT_EQ(input.caret(3), "                 ^^^");
  EXPECT_EQ(input.caret(5), "line 2:   ^^^");
  EXPECT_EQ(input.caret(std::nullopt), "call site");
}

}  // namespace
}  // namespace quillmark::test

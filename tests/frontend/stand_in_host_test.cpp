// The stand-in host is what every other front-end test runs on, so its lexer
// and its rendering are pinned down here.
#include "testing/stand_in_host.hpp"

#include <gtest/gtest.h>

#include <string>

#include "literal.hpp"

namespace quillmark::stand_in {
namespace {

using host::TokenKind;

// Gives one letter for each top-level tree, in stream order. Groups are not entered, so ((()))
// adds a single G.
std::string kinds(StandInHost& host, host::TokenStream stream) {
  std::string out;
  for (host::TokenTree tree : host.trees(stream)) {
    switch (host.kind(tree)) {
      case TokenKind::Ident:
        out += "I";
        break;
      case TokenKind::Punct:
        out += "P";
        break;
      case TokenKind::Literal:
        out += "L";
        break;
      case TokenKind::Group:
        out += "G";
        break;
    }
  }
  return out;
}

TEST(StandInHost, LexesTokensAsTheRustLexerSplitsThem) {
  // A dot belongs to a number unless another dot or a name follows: "1." is one literal, but 1..2
  // splits into L P P L and 1.max into L P I. A lifetime such as 'a is a quote Punct and an Ident.
  // Doc comments become attributes with a raw string, which takes enough hashes for its text:
  // inner "q"# contains a quote with one hash, so two are written.
  const struct {
    const char* source;
    const char* kinds;     ///< top-level trees: Ident, Punct, Literal, Group
    const char* rendered;  ///< the stream written back
  } cases[] = {
      {"feature_label = \"{feature}\"", "IPL", "feature_label=\"{feature}\""},
      {"r#feature_label", "I", "r#feature_label"},
      {"_ a1 \xC3\xA9t\xC3\xA9", "III", "_ a1 \xC3\xA9t\xC3\xA9"},
      {R"(r#"a"b"# r"x" "s"suffix)", "LLL", R"(r#"a"b"# r"x" "s"suffix)"},
      {R"(b"x" br#"x"# c"x" cr"x")", "LLLL", R"(b"x" br#"x"# c"x" cr"x")"},
      {R"('x' '\'' b'\n' 'a)", "LLLPI", R"('x' '\'' b'\n''a)"},
      {"1 1.5 1. 0x1F_u8 1e10 2.5E-3f64 7usize", "LLLLLLL",
       "1 1.5 1. 0x1F_u8 1e10 2.5E-3f64 7usize"},
      {"1..2 1.max", "LPPLLPI", "1..2 1.max"},
      {"== = = :: ,", "PPPPPPP", "== = = :: ,"},
      {"(a) [b] {c} ((()))", "GGGG", "(a)[b]{c}((()))"},
      {"a // line\n/* block /* nested */ */ b", "II", "a b"},
      {"/// doc\nx", "PGI", "#[doc=r\" doc\"]x"},
      {"//! inner \"q\"#", "PPG", "#![doc=r##\" inner \"q\"#\"##]"},
      {"/** block */", "PG", "#[doc=r\" block \"]"},
      {"//// not a doc\n/**/ /***/", "", ""},
      {"::core::compile_error!{\"x\"}", "PPIPPIPG", "::core::compile_error!{\"x\"}"},
  };
  for (const auto& c : cases) {
    StandInHost host;
    const Result<host::TokenStream> stream = host.lex(c.source);
    // A failed assertion here ends the whole test, so the rows after it are not run; value() below
    // is thus read from a good result.
    ASSERT_TRUE(stream.ok()) << c.source << ": " << stream.error();
    EXPECT_EQ(kinds(host, stream.value()), c.kinds) << c.source;
    EXPECT_EQ(host.render(stream.value()), c.rendered) << c.source;
  }
}

TEST(StandInHost, ReportsTextItCannotLex) {
  // Covers literals and comments left open, delimiters that are unopened, unclosed or mismatched,
  // characters that start no token, and a malformed UTF-8 byte.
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
    StandInHost host;
    EXPECT_FALSE(host.lex(source).ok()) << source;
    // For lex any error will do, but parse must report this exact text whatever the cause.
    EXPECT_EQ(host.parse(source).error(), "LexError") << source;
  }
}

TEST(StandInHost, SpansPointAtTheLexedToken) {
  StandInHost host;
  const host::TokenStream stream = host.tokens("feature_label == (x)\n  \"\xC3\xA9\"");
  const auto trees = host.trees(stream);
  ASSERT_EQ(trees.size(), 5u);
  // Carets are placed by column. The name fills columns 0 to 12, the two equals signs stand at 14
  // and 15, and the group starts at 17 with three characters.
  EXPECT_EQ(host.describe(host.span(trees[0])), "^^^^^^^^^^^^^");
  EXPECT_EQ(host.describe(host.span(trees[2])), "               ^");
  EXPECT_EQ(host.describe(host.span(trees[3])), "                 ^^^");
  // Three carets for four bytes: the two quotes and the accented letter, which counts as one
  // column. Text past the first line gets its line number in front.
  EXPECT_EQ(host.describe(host.span(trees[4])), "line 2:   ^^^");
  EXPECT_EQ(host.describe(host.call_site()), "call site");
  EXPECT_EQ(host.anchor(stream), "mixed spans");

  // Unlike tokens(), parse() does not tie its tokens to places in the text: the two trees stand at
  // different columns, yet the stream is anchored at the call site.
  const host::TokenStream parsed = host.parse("a (b)").value();
  EXPECT_EQ(host.anchor(parsed), "call site");
}

TEST(StandInHost, NewStringLiteralDecodesBackToTheText) {
  std::string every_ascii;
  // Appends all 128 ASCII characters, NUL included. CR matters most: the decoder refuses a bare
  // one and reads CRLF as LF, so the new literal has to escape it to get the text back.
  for (int c = 0; c < 0x80; ++c) every_ascii += static_cast<char>(c);
  const std::string texts[] = {
      "",
      "plain",
      "\"quoted\" and \\ and 'single'",
      every_ascii,
      "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",
      "line\nfeed\r\n",
  };
  for (const std::string& text : texts) {
    StandInHost host;
    const host::TokenTree literal = host.new_string_literal(text);
    EXPECT_EQ(host.kind(literal), TokenKind::Literal);
    // Compares an optional with a string. A refused literal is unequal to every text, the empty
    // one too, so it shows up as a failure.
    EXPECT_EQ(decode_string_literal(host.literal_text(literal)), text);
    // and the compiler's lexer would read it back as one literal
    EXPECT_EQ(kinds(host, host.tokens(host.literal_text(literal))), "L");
  }
}

TEST(StandInHost, IterationEndsAndStaysEnded) {
  StandInHost host;
  const host::TokenIter iter = host.into_iter(host.tokens("a"));
  EXPECT_TRUE(host.next(iter).has_value());
  // The first call meets the end, and the second shows that asking again does not restart the
  // stream.
  EXPECT_FALSE(host.next(iter).has_value());
  EXPECT_FALSE(host.next(iter).has_value());
}

}  // namespace
}  // namespace quillmark::stand_in

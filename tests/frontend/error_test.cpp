#include "error.hpp"

#include <gtest/gtest.h>

#include <string>

#include "literal.hpp"
#include "testing/stand_in_host.hpp"

namespace quillmark {
namespace {

using stand_in::StandInHost;

TEST(EscapeMessage, KeepsPrintableAsciiAndEscapesTheRest) {
  const struct {
    std::string message;
    const char* escaped;
  } cases[] = {
      {"plain text {} ~ `x`", "plain text {} ~ `x`"},
      {"a\tb\rc\nd", R"(a\tb\rc\nd)"},
      {R"(back\slash 'single' "double")", R"(back\\slash \'single\' \"double\")"},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80", R"(caf\u{e9} \u{2014} \u{1f600})"},
      {std::string("\0\x01\x1F\x7F", 4), R"(\u{0}\u{1}\u{1f}\u{7f})"},
      {"\xC2\x80", R"(\u{80})"},
      {"bad \xFF byte", R"(bad \u{fffd} byte)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_message(c.message), c.escaped);
  }
}

TEST(Error, IsCompileErrorSourceLexedByTheHost) {
  const std::string message = "Comment cannot be associated with a feature: \"x\"";
  EXPECT_EQ(compile_error_source(message),
            R"(::core::compile_error!{"Comment cannot be associated with a feature: \"x\""})");

  StandInHost host;
  const Expansion expansion = error(host, message);
  ASSERT_EQ(expansion.kind, Expansion::Kind::Failed);
  EXPECT_EQ(host.render(expansion.tokens), compile_error_source(message));
  EXPECT_EQ(host.anchor(expansion.tokens), "call site");
}

TEST(Error, EveryMessageSurvivesTheRoundTrip) {
  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) every_ascii += static_cast<char>(c);
  const std::string messages[] = {
      every_ascii,
      "Can't open Cargo.toml: Os { code: 2, kind: NotFound, message: \"No such file\" }",
      "line one\nline two \xE2\x80\x94 \xC3\xA9\r\n",
      "\"}\"); ::core::compile_error!{\"injected\"",
  };
  for (const std::string& message : messages) {
    StandInHost host;
    const Expansion expansion = error(host, message);
    ASSERT_EQ(expansion.kind, Expansion::Kind::Failed);
    const auto trees = host.trees(expansion.tokens);
    ASSERT_EQ(trees.size(), 8u);  // : : core : : compile_error ! {…}
    const auto inside = host.trees(host.contents(trees.back()));
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(decode_string_literal(host.literal_text(inside[0])), message);
  }
}

class LexerlessHost : public StandInHost {
 public:
  Result<host::TokenStream> parse(std::string_view) override { return fail("LexError"); }
};

TEST(Error, AbandonsWhenTheHostCannotLex) {
  LexerlessHost host;
  const Expansion expansion = error(host, "anything");
  EXPECT_EQ(expansion.kind, Expansion::Kind::Abandoned);
  EXPECT_EQ(expansion.message, "called `Result::unwrap()` on an `Err` value: LexError");
}

}  // namespace
}  // namespace quillmark

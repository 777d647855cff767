/*
 * Checks how a message becomes the source of a compile_error! call and how a failed unwrap is
 * reported. escape_message gives the inside of a string literal, and the source built for an error
 * holds such a literal in the macro call. The round-trip test goes the other way, lexing that
 * source and decoding the literal to get the message back.
 */
#include "error.hpp"

#include <gtest/gtest.h>

#include <string>

#include "literal.hpp"
#include "testing/lexer.hpp"

namespace quillmark {
namespace {

TEST(EscapeMessage, KeepsPrintableAsciiAndEscapesTheRest) {
  const struct {
    // A std::string, because one case starts with a NUL byte and would end there as a C string;
    // its length of 4 is passed explicitly.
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

TEST(Error, IsCompileErrorSourceAtTheInvocation) {
  const std::string message = "Comment cannot be associated with a feature: \"x\"";
  const Expansion expansion = error(message);
  EXPECT_EQ(expansion.kind, Expansion::Kind::Source);
  EXPECT_EQ(expansion.text,
            R"(::core::compile_error!{"Comment cannot be associated with a feature: \"x\""})");
  EXPECT_FALSE(expansion.anchor.has_value());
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
    const Result<std::vector<test::Lexeme>> lexed = test::lex(compile_error_source(message));
    ASSERT_TRUE(lexed.ok()) << lexed.error();
    const std::vector<test::Lexeme>& l = lexed.value();
    // The last message holds a quote, braces and a second macro call. If its quote ended the
    // literal early, the count would no longer be 10, so the whole message has to sit in the one
    // literal at index 8.
    ASSERT_EQ(l.size(), 10u);  // : : core : : compile_error ! { literal }
    EXPECT_EQ(l[5].text, "compile_error");
    EXPECT_EQ(decode_string_literal(l[8].text), message);
  }
}

TEST(UnwrapFailed, AbandonsAsRustsUnwrapPanics) {
  const Expansion expansion = unwrap_failed("NotPresent");
  EXPECT_EQ(expansion.kind, Expansion::Kind::Abandoned);
  EXPECT_EQ(expansion.text, "called `Result::unwrap()` on an `Err` value: NotPresent");
}

}  // namespace
}  // namespace quillmark

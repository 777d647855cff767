/*
 * Runs decode_string_literal over tables of Rust source texts and compares each result with the
 * expected contents, or with nothing where the text must be refused. The tables are split by
 * family: plain literals that decode, plain literals with a fault, raw literals, and tokens that
 * are not string literals. The rows go through check, which names the failing one. No state is
 * shared, so a row can be added or moved freely.
 */
#include "literal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillmark {
namespace {

// The source is the token as it stands in Rust code, with its prefix, quotes and suffix. Both
// texts are std::string, not char pointers, so that an expected value can hold a NUL, as in
// std::string("a\0b", 3).
struct DecodeCase {
  const char* name;
  std::string source;
  std::optional<std::string> value;  ///< nothing: rejected
};

// The ASSERT_TRUE returns from this function alone: a missing value is never dereferenced, and the
// caller's loop still goes on to the next row.
void check(const DecodeCase& c) {
  const std::optional<std::string> decoded = decode_string_literal(c.source);
  if (c.value) {
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << c.source;
    EXPECT_EQ(*decoded, *c.value) << c.name;
  } else {
    // The streamed message is evaluated just when the expectation fails, which is when decoded
    // holds a value to print.
    EXPECT_FALSE(decoded.has_value()) << c.name << ": " << c.source << " gave " << *decoded;
  }
}

// Converts to an empty optional in the value column. An expected "" is something else: a literal
// that decodes to no characters.
const std::nullopt_t rejected = std::nullopt;

TEST(DecodeStringLiteral, PlainLiteralsResolveEveryEscape) {
  const DecodeCase cases[] = {
      {"empty", R"("")", ""},
      {"text", R"("{feature}")", "{feature}"},
      {"non-ASCII kept", "\"caf\xC3\xA9 \xE2\x80\x94\"", "caf\xC3\xA9 \xE2\x80\x94"},
      {"simple escapes", R"("\n\r\t\\\'\"")", "\n\r\t\\'\""},
      {"NUL escape", R"("a\0b")", std::string("a\0b", 3)},
      {"hex escapes", R"("\x41\x7f\x7F\x00")", std::string("A\x7F\x7F\0", 4)},
      {"unicode escape", R"("\u{7b}feature}")", "{feature}"},
      {"unicode escape, 6 digits and underscores", R"("\u{00_00_7B}")", "{"},
      {"unicode escape, astral", R"("\u{1F600}")", "\xF0\x9F\x98\x80"},
      {"unicode escape, last scalar", R"("\u{10ffff}")", "\xF4\x8F\xBF\xBF"},
      {"unicode escape, trailing underscore", R"("\u{41_}")", "A"},
      {"line continuation skips the white space after it", "\"a\\\n   \t b\"", "ab"},
      {"line continuation skips blank lines", "\"a\\\n\n  \r\n  b\"", "ab"},
      {"line continuation after CRLF", "\"a\\\r\n  b\"", "ab"},
      {"line feed kept", "\"a\nb\"", "a\nb"},
      {"CRLF reads as LF", "\"a\r\nb\"", "a\nb"},
      {"suffix", R"("{feature}"x)", "{feature}"},
      {"suffix with digits and underscores", R"("x"_suffix_2)", "x"},
      {"underscore suffix", R"("x"_)", "x"},
      {"non-ASCII suffix", "\"x\"\xC3\xA9", "x"},
  };
  for (const DecodeCase& c : cases) check(c);
}

TEST(DecodeStringLiteral, PlainLiteralsRejectMalformedEscapes) {
  const DecodeCase cases[] = {
      {"unknown escape", R"("\q")", rejected},
      {"hex escape above 7F", R"("\x80")", rejected},
      {"hex escape with one digit", R"("\x4")", rejected},
      {"hex escape with a bad digit", R"("\x4g")", rejected},
      {"unicode escape without brace", R"("\u41")", rejected},
      {"empty unicode escape", R"("\u{}")", rejected},
      {"unicode escape with leading underscore", R"("\u{_41}")", rejected},
      {"unicode escape with 7 digits", R"("\u{0000041}")", rejected},
      {"unicode escape with a bad digit", R"("\u{4g}")", rejected},
      {"unclosed unicode escape", R"("\u{41")", rejected},
      {"surrogate", R"("\u{D800}")", rejected},
      {"above U+10FFFF", R"("\u{110000}")", rejected},
      {"bare CR", "\"a\rb\"", rejected},
      {"backslash before CR alone", "\"a\\\rb\"", rejected},
      {"unterminated", R"("abc)", rejected},
      {"escaped closing quote", R"("abc\")", rejected},
      {"malformed UTF-8", "\"\xFF\"", rejected},
  };
  for (const DecodeCase& c : cases) check(c);
}

TEST(DecodeStringLiteral, RawLiteralsAreTakenAsWritten) {
  // A quote closes the literal when as many hashes follow as opened it. In r##"a"#b"## the second
  // quote has one hash after it and is content; the last has two and ends the literal, giving
  // a"#b.
  const DecodeCase cases[] = {
      {"no hashes", R"(r"a\nb")", "a\\nb"},
      {"empty", R"(r"")", ""},
      {"one hash allows a quote", R"(r#"<b>"{feature}"</b>"#)", "<b>\"{feature}\"</b>"},
      {"closing needs every hash", R"(r##"a"#b"##)", "a\"#b"},
      {"many hashes", "r#####\"x\"#####", "x"},
      {"line feed", "r\"a\nb\"", "a\nb"},
      {"CRLF reads as LF", "r\"a\r\nb\"", "a\nb"},
      {"suffix", R"(r#"{feature}"#suffix)", "{feature}"},
      {"bare CR", "r\"a\rb\"", rejected},
      {"one hash too many", R"(r#"x"##)", rejected},
      {"unterminated", R"(r#"x"abc)", rejected},
      {"no quote", "r#", rejected},
      {"raw identifier", "r#abc", rejected},
      {"just r", "r", rejected},
  };
  for (const DecodeCase& c : cases) check(c);
}

TEST(DecodeStringLiteral, RejectsEveryOtherToken) {
  // The whole text must be one token, so even a trailing space is refused. A suffix has to start
  // as an identifier does: "a"1 fails, though digits may come later in a suffix.
  const DecodeCase cases[] = {
      {"byte string", R"(b"{feature}")", rejected},
      {"raw byte string", R"(br"{feature}")", rejected},
      {"C string", R"(c"{feature}")", rejected},
      {"raw C string", R"(cr#"{feature}"#)", rejected},
      {"character", "'x'", rejected},
      {"byte", "b'x'", rejected},
      {"integer", "1", rejected},
      {"float", "1.0e3f64", rejected},
      {"identifier", "feature_label", rejected},
      {"empty text", "", rejected},
      {"two literals", R"("a""b")", rejected},
      {"literal and space", R"("a" )", rejected},
      {"digit right after the quote", R"("a"1)", rejected},
      {"punctuation after the quote", R"("a"+)", rejected},
      {"raw identifier after the quote", R"("a"r#x)", rejected},
  };
  for (const DecodeCase& c : cases) check(c);
}

}  // namespace
}  // namespace quillmark

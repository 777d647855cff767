/*
 * Pins down how text encodings are judged and converted: which bytes count as valid UTF-8, what
 * replaces the bad ones in a lossy conversion, and how UTF-16 with unpaired surrogates is kept as
 * WTF-8. Validity is tested twice, first shape by shape and then with the shapes moved about among
 * ASCII. The last test ties the parts together, as WTF-8 with a lone surrogate must fail the
 * validity check.
 */
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmark {
namespace {

struct ValidityCase {
  const char* name;
  std::string bytes;
  bool valid;
};

TEST(Utf8, AcceptsWellFormedAndRejectsEveryMalformedShape) {
  // Valid and invalid rows meet at the limits: ED 9F BF is U+D7FF, the last before the surrogates,
  // and ED A0 80 is U+D800. Overlong forms spend more bytes than needed, as C0 AF does for U+002F.
  const ValidityCase cases[] = {
      {"empty", "", true},
      {"ascii with NUL", std::string("a\0b", 3), true},
      {"two-byte", "\xC3\xA9", true},
      {"three-byte", "\xE2\x80\x94", true},
      {"last before surrogates", "\xED\x9F\xBF", true},
      {"first after surrogates", "\xEE\x80\x80", true},
      {"U+FFFF", "\xEF\xBF\xBF", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"overlong two-byte C0", "\xC0\xAF", false},
      {"overlong two-byte C1", "\xC1\xBF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"overlong four-byte", "\xF0\x80\x80\xAF", false},
      {"surrogate D800", "\xED\xA0\x80", false},
      {"surrogate DFFF", "\xED\xBF\xBF", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"FF byte", "\xFF", false},
      {"lone continuation", "\x80", false},
      {"truncated two-byte", "\xC3", false},
      {"truncated four-byte", "\xF0\x9F\x98", false},
      {"truncated before ascii", "\xE2\x82(", false},
      {"truncated at the end", "abc\xC3", false},
  };
  for (const ValidityCase& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.name;
  }
}

TEST(Utf8, FindsEachShapeWhereverItStandsAmongAsciiRuns) {
  // ASCII is passed over eight and sixteen bytes at a time: a sequence must
  // be judged the same at every offset from those steps, and with ASCII
  // before and after it.
  const ValidityCase cases[] = {
      {"two-byte", "\xC3\xA9", true},
      {"four-byte", "\xF0\x9F\x98\x80", true},
      {"surrogate", "\xED\xA0\x80", false},
      {"lone continuation", "\x80", false},
      {"truncated three-byte", "\xE2\x80", false},
  };
  for (const ValidityCase& c : cases) {
    // Going up to 40 passes two whole sixteen-byte steps, so each offset within a step occurs more
    // than once.
    for (std::size_t before = 0; before <= 40; ++before) {
      // With 0 the sequence ends the text, so a truncated one runs into the end of input instead
      // of an ASCII byte.
      for (const std::size_t after : {0, 1, 7, 8, 9, 23}) {
        const std::string text = std::string(before, 'a') + c.bytes + std::string(after, 'b');
        EXPECT_EQ(is_valid_utf8(text), c.valid) << c.name << " after " << before;
      }
    }
  }
}

// F0 90 80 is a proper start of a four-byte sequence and gets one replacement. A0 cannot follow
// ED, nor can C0 start anything, so those bytes are replaced one by one. The literals are split
// because the letters b and c would otherwise be read as further hex digits.
TEST(Utf8, LossyReplacesEachMaximalMalformedSequence) {
  // The same replacements as Rust's String::from_utf8_lossy.
  EXPECT_EQ(to_utf8_lossy("a\xF0\x90\x80"
                          "b\xED\xA0\x80"
                          "c\xC0\x80"),
            "a\uFFFD"
            "b\uFFFD\uFFFD\uFFFD"
            "c\uFFFD\uFFFD");
  EXPECT_EQ(to_utf8_lossy("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(Utf8, Wtf8FromUtf16KeepsUnpairedSurrogates) {
  EXPECT_EQ(wtf8_from_utf16(u"a\u00E9\u2014"), "a\xC3\xA9\xE2\x80\x94");
  EXPECT_EQ(wtf8_from_utf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
  const char16_t lone_high[] = {0xD800, u'x'};
  EXPECT_EQ(wtf8_from_utf16(std::u16string_view(lone_high, 2)), "\xED\xA0\x80x");
  // A low surrogate before a high one forms no pair, so each is encoded by itself in three bytes.
  const char16_t reversed[] = {0xDC00, 0xD800};
  EXPECT_EQ(wtf8_from_utf16(std::u16string_view(reversed, 2)), "\xED\xB0\x80\xED\xA0\x80");
  EXPECT_FALSE(is_valid_utf8(wtf8_from_utf16(std::u16string_view(reversed, 2))));
}

}  // namespace
}  // namespace quillmark

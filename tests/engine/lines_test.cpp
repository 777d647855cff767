/*
 * Checks white space trimming against Unicode's White_Space set, then the two readers that split a
 * text into trimmed lines. The readers end differently, one with an empty optional and the other
 * with an empty view, so the next_line overloads bring both to an optional and all_lines can
 * collect from either. The split tests compare those collected lines with tables of expected ones.
 */
#include "lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::engine {
namespace {

// Every Unicode White_Space character, in UTF-8.
const std::vector<std::string> kSpaces = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Characters a C-locale or hand-rolled trim gets wrong, none of them White_Space.
const std::vector<std::string> kNotSpaces = {
    "\x1C",          // U+001C..U+001F are white space to some libraries,
    "\x1F",          // but not to Unicode
    "\xE2\x80\x8B",  // U+200B ZERO WIDTH SPACE
    "\xE1\xA0\x8E",  // U+180E MONGOLIAN VOWEL SEPARATOR (no longer White_Space)
    "\xE2\x81\xA0",  // U+2060 WORD JOINER
    "\xEF\xBB\xBF",  // U+FEFF BYTE ORDER MARK
    "\xC2\x84",      // U+0084, next to U+0085
    "\xE2\x80\x8C",  // U+200C, right after the U+2000 block
    "\xE3\x80\x81",  // U+3001, right after U+3000
};

TEST(Trim, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  for (const std::string& space : kSpaces) {
    SCOPED_TRACE(testing::PrintToString(space));
    EXPECT_EQ(trim(space + "x" + space), "x");
    // Two characters on the trimmed side show that a whole run goes, and one on the other side
    // shows that trim_start and trim_end each leave the far end alone.
    EXPECT_EQ(trim_start(space + space + "x" + space), "x" + space);
    EXPECT_EQ(trim_end(space + "x" + space + space), space + "x");
    EXPECT_EQ(trim("a" + space + "b"), "a" + space + "b");
    EXPECT_EQ(trim(space + space), "");
  }
}

TEST(Trim, KeepsCharactersThatAreNotWhiteSpace) {
  for (const std::string& other : kNotSpaces) {
    SCOPED_TRACE(testing::PrintToString(other));
    // The blanks around the character must go while the character itself stops the trimming from
    // both sides.
    EXPECT_EQ(trim(" " + other + " "), other);
    EXPECT_EQ(trim(other + "x" + other), other + "x" + other);
  }
}

TEST(Trim, MixedRunsAndEmptyText) {
  EXPECT_EQ(trim(""), "");
  // One- and multi-byte spaces alternate here, so removing first one kind and then the other in a
  // single pass would stop too early.
  EXPECT_EQ(trim("\xE3\x80\x80 \t x \xC2\xA0\r\n"), "x");
  EXPECT_EQ(trim("\xE2\x80\xAF\xE2\x81\x9F"
                 "a b"
                 "\xE2\x80\xA8"),
            "a b");
}

TEST(Trim, SurvivesBytesThatAreNotUtf8) {
  // Truncated sequences and stray continuation bytes are kept as they are.
  const std::vector<std::string> texts = {
      "\xC2", "\xE2\x80", "\xE3", "\x85", "\x80\x80", " \xC2", "\xE2\x80 ", "\xFF\xFE",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string_view kept = trim(text);
    EXPECT_FALSE(kept.empty());
    // Broken bytes must not keep a real blank beside them from being trimmed, as in the text of a
    // space followed by C2.
    EXPECT_EQ(kept.find(' '), std::string_view::npos);
  }
  // The last two bytes form U+0085 and are removed. The 85 left over is the same final byte
  // without its lead byte, so it is not white space and stays.
  EXPECT_EQ(trim("\x85\xC2\x85"), "\x85");
}

std::optional<std::string_view> next_line(TrimmedLines& lines) {
  return lines.next();
}

// An empty view can serve as the end mark here because this reader skips empty lines. TrimmedLines
// keeps them and so needs an optional to tell an empty line from the end.
std::optional<std::string_view> next_line(ManifestLines& lines) {
  const std::string_view line = lines.next();
  if (line.empty()) return std::nullopt;
  return line;
}

template <class Lines>
std::vector<std::string> all_lines(std::string_view text) {
  Lines lines(text);
  std::vector<std::string> out;
  while (const auto line = next_line(lines)) out.emplace_back(*line);
  return out;
}

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

// A line feed ends a line and does not open another, so "a\n" has one line and "a\n\n\nb\n" has
// four. The CR of a CRLF ending goes as white space in trimming, while one between letters stays.
TEST(TrimmedLines, SplitsAtLineFeedsAndKeepsEveryLine) {
  const std::vector<SplitCase> cases = {
      {"empty text has no line", "", {}},
      {"text without line feed is one line", "a", {"a"}},
      {"final line feed ends the last line", "a\n", {"a"}},
      {"lone line feed is one empty line", "\n", {""}},
      {"text after the last line feed is a line", "a\nb", {"a", "b"}},
      {"empty lines stay", "a\n\n\nb\n", {"a", "", "", "b"}},
      {"CRLF endings", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR does not end a line", "a\rb\n", {"a\rb"}},
      {"lines are trimmed", "  a \t\n\xC2\xA0 b\xE3\x80\x80\n", {"a", "b"}},
      {"comment lines stay", "# x\n#\n", {"# x", "#"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(all_lines<TrimmedLines>(c.text), c.lines) << c.name;
  }
}

// After trimming, the second character decides: a line starting with # stays only if # or !
// follows. So ##x and ### pass although they are no doc comments, and #x goes.
TEST(ManifestLines, SkipsEmptyAndPlainCommentLines) {
  const std::vector<SplitCase> cases = {
      {"empty and blank lines go", "\n  \n\t\r\n\xE2\x80\x80\n", {}},
      {"plain comments go", "# a\n#\n#x\n  # indented\n", {}},
      {"doc comments stay",
       "## a\n##\n#! b\n#!\n###\n##x\n#!x\n",
       {"## a", "##", "#! b", "#!", "###", "##x", "#!x"}},
      {"other lines stay, trimmed", " [features] \n a = [] # c \n", {"[features]", "a = [] # c"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(all_lines<ManifestLines>(c.text), c.lines) << c.name;
  }
}

}  // namespace
}  // namespace quillmark::engine

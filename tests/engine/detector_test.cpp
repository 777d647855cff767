/*
 * Checks has_doc_comments, which tells from a manifest's text alone whether it holds a doc line
 * outside multi-line strings. Both tests run tables of small manifests through it and compare the
 * yes or no it gives. The first table covers what counts as a doc line and where strings open and
 * close; the second uses very long lines to show that the scan goes forward without starting over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmark/engine.hpp"

namespace quillmark {
namespace {

// One row of a table; the name is printed when the row fails, as the loops go on to the next row
// after a failure.
struct Case {
  const char* name;
  std::string manifest;
  bool expected;
};

TEST(HasDocComments, FindsDocLinesOutsideMultiLineStrings) {
  // Many rows come in pairs, where a doc line added after the string shows that the scan knows
  // where the string ended. In "escaped quote does not close", the backslash takes the first of
  // three quotes, the two left cannot close the string, and "## in" is still inside: false. The
  // next row adds "## out" after the real close and gives true.
  const std::vector<Case> cases = {
      {"empty text", "", false},
      {"after a byte order mark", "\xEF\xBB\xBF## doc\n", true},
      {"a byte order mark is ignored only at the start", "\n\xEF\xBB\xBF## doc\n", false},
      {"## line", "[features]\n## Feature doc\na = []\n", true},
      {"#! line", "#! Heading\n", true},
      {"indented, with CRLF", "  \t## doc  \r\n", true},
      {"after Unicode white space", "\xE3\x80\x80## doc\n", true},
      {"no space after ##", "##Feature\n", false},
      {"no space after #!", "#!Heading\n", false},
      {"bare ## and #!", "##\n#!\n", false},
      {"the space is looked for after trimming", "##  \n#! \t\n", false},
      {"tab after ##", "##\tdoc\n", false},
      {"plain comments", "# plain\n### x\n", false},
      {"inside a multi-line string", "a = \"\"\"\n## inside\n\"\"\"\n", false},
      {"after a multi-line string", "a = \"\"\"\n## inside\n\"\"\"\n## after\n", true},
      {"string opened and closed on one line", "a = \"\"\"x\"\"\"\n## after\n", true},
      {"opening line with text after the quotes", "a = \"\"\"## x\n\"\"\"\n", false},
      {"escaped quote does not close", "a = \"\"\"\nx \\\"\"\"\n## in\n\"\"\"\n", false},
      {"escaped quote, then the real close", "a = \"\"\"\nx \\\"\"\"\n## in\n\"\"\"\n## out\n",
       true},
      {"escaped backslash before the close", "a = \"\"\"\nx \\\\\"\"\"\n## out\n", true},
      {"a backslash after the close escapes nothing", "a = \"\"\"\nend\"\"\" # C:\\dir\n## out\n",
       true},
      {"quotes inside a one-line string open nothing", "a = '\"\"\"'\nb = \"'''\"\n## out\n", true},
      {"inside a literal multi-line string", "a = '''\n## in\n'''\n", false},
      {"a literal string has no escapes", "a = '''\nC:\\'''\n## out\n", true},
      {"a blank or # line inside a string is part of it", "a = '''\n\n# x'''\n## out\n", true},
      {"a string opened after a one-line string", "a = ['x', \"\"\"\n## in\n\"\"\"]\n", false},
      {"quotes inside a comment open nothing", "a = 1 # \"\"\"\n## x\n", true},
      {"a comment line with quotes opens nothing", "# a = \"\"\"\n## x\n", true},
      {"string left open at the end", "a = \"\"\"\n[features]\n", false},
      {"string left open at the end, doc inside", "a = \"\"\"\n## x\n", false},
      {"a second string opens on the closing line", "a = \"\"\"x\"\"\" + \"\"\"\n## in\n\"\"\"\n",
       false},
      {"a second string on the closing line, then closed",
       "a = \"\"\"x\"\"\" + \"\"\"\n## in\n\"\"\"\n## out\n", true},
      {"extra quotes after the close belong to it", "a = \"\"\"x\"\"\"\"\"\n## out\n", true},
      {"quotes after a comment on the closing line open nothing",
       "a = \"\"\"x\"\"\" # \"\"\"\n## out\n", true},
      {"an escape that ends a line", "a = \"\"\"\nx\\\n## in\n", false},
      {"doc lines before a string count", "## x\na = \"\"\"\n", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_doc_comments(c.manifest), c.expected) << c.name;
  }
}

TEST(HasDocComments, LongLinesOfStringsAreScannedOnce) {
  // Each of these lines holds a million strings that open and close again;
  // scanning the rest of the line anew for each would take hours.
  constexpr std::size_t kStrings = 1'000'000;
  // Eight bytes for each string, so about 8 MB in one line; the escapes below take three bytes
  // each, about 3 MB.
  std::string pairs;
  for (std::size_t i = 0; i < kStrings; ++i) pairs += "\"\"\"x\"\"\" ";
  std::string escaped;
  for (std::size_t i = 0; i < kStrings; ++i) escaped += "\\\" ";
  // In the second row the string is already open when the pairs begin, so each pair closes it and
  // opens it again. After the last pair it is open still, and the three quotes added at the end
  // close it, which leaves "## x" outside. No time is measured: a scan that started over would
  // show as a test that does not finish.
  const std::vector<Case> cases = {
      {"pairs, then a doc line", "a = " + pairs + "\n## x\n", true},
      {"pairs on a continuation line", "a = \"\"\"\n" + pairs + "\"\"\"\n## x\n", true},
      {"pairs before a comment", "a = \"\"\"\n" + pairs + "\"\"\" # \"\"\"" + pairs + "\n## x\n",
       true},
      {"escapes, never closed", "a = \"\"\"" + escaped + "\n## x\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_doc_comments(c.manifest), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quillmark

// The README's section: the line diff that --check prints, and the lines the
// section reader takes for markers.
#include "readme_section.hpp"
#include "section_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "line_diff.hpp"

namespace quillmark::cli {
namespace {

// Makes each character a line. The views point into the caller's text, so it must outlive them;
// the tests therefore keep their strings in named variables.
std::vector<std::string_view> letters(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t i = 0; i < text.size(); ++i) lines.push_back(text.substr(i, 1));
  return lines;
}

/// The length of the longest common subsequence, by the textbook table.
std::size_t common_length(const std::vector<std::string_view>& a,
                          const std::vector<std::string_view>& b) {
  // Entry [i][j] is the answer for the first i lines of `a` and the first j of `b`. Row and column
  // zero stand for an empty side and stay 0, so the loops can start at 1 and look back without a
  // special case.
  std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1
                                         : std::max(table[i - 1][j], table[i][j - 1]);
    }
  }
  return table[a.size()][b.size()];
}

/// Applies the runs to `from`; checks that kept lines are the same on both
/// sides and counts the removals and insertions.
std::vector<std::string_view> apply(const std::vector<DiffRun>& runs,
                                    const std::vector<std::string_view>& from,
                                    const std::vector<std::string_view>& to, std::size_t& edits) {
  // `x` and `y` are the next unread lines of `from` and `to`. Runs carry counts and no text, so
  // inserted lines are fetched from `to`; at() throws if a keep or insert run goes past the end.
  std::vector<std::string_view> out;
  std::size_t x = 0;
  std::size_t y = 0;
  edits = 0;
  for (const DiffRun& run : runs) {
    EXPECT_GT(run.count, 0u);
    for (std::size_t i = 0; i < run.count; ++i) {
      if (run.kind == DiffRun::Kind::keep) {
        EXPECT_EQ(from.at(x), to.at(y));
        out.push_back(from[x++]);
        ++y;
      } else if (run.kind == DiffRun::Kind::remove) {
        ++x;
        ++edits;
      } else {
        out.push_back(to.at(y++));
        ++edits;
      }
    }
  }
  // Catches a script that stops early or removes too much. That `to` was used up is not checked
  // here; the caller sees it by comparing the result with `to`.
  EXPECT_EQ(x, from.size());
  return out;
}

TEST(LineDiff, IsAShortestScriptOnRandomLines) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    const auto make = [&] {
      // Texts of 0 to 11 lines over three letters make empty sides and repeated lines frequent,
      // where a diff has several ways to choose from.
      std::string text(random() % 12, 'a');
      for (char& c : text) c = static_cast<char>('a' + random() % 3);
      return text;
    };
    const std::string a_text = make();
    const std::string b_text = make();
    const auto a = letters(a_text);
    const auto b = letters(b_text);
    const auto runs = diff_lines(a, b);
    ASSERT_TRUE(runs) << a_text << " / " << b_text;
    std::size_t edits = 0;
    EXPECT_EQ(apply(*runs, a, b, edits), b) << a_text << " / " << b_text;
    // Every line outside a longest common subsequence must be removed or inserted, and no script
    // can do with fewer edits. From "abc" to "bcd" the common length is 2, so 3 + 3 - 4 = 2 edits:
    // remove "a", insert "d".
    EXPECT_EQ(edits, a.size() + b.size() - 2 * common_length(a, b)) << a_text << " / " << b_text;
    // Neighbouring runs must differ in kind, so equal ones have to be merged, and where lines are
    // replaced the removal run precedes the insertion run.
    for (std::size_t i = 1; i < runs->size(); ++i) {
      EXPECT_NE((*runs)[i - 1].kind, (*runs)[i].kind);
      EXPECT_FALSE((*runs)[i - 1].kind == DiffRun::Kind::insert &&
                   (*runs)[i].kind == DiffRun::Kind::remove)
          << "removals come first: " << a_text << " / " << b_text;
    }
  }
}

TEST(LineDiff, GivesUpPastItsBounds) {
  const std::string a_text = "abcdefgh";
  const std::string b_text = "ABCDEFGH";
  const auto a = letters(a_text);
  const auto b = letters(b_text);
  // The two texts share no line, as case differs, so they have 8 + 8 = 16 lines and need 16 edits.
  // Both bounds are inclusive: 16 is enough and 15 is not. Each later call lowers one bound alone,
  // to show that it is enforced by itself.
  EXPECT_TRUE(diff_lines(a, b, DiffBounds{16, 16, 1000}));
  EXPECT_FALSE(diff_lines(a, b, DiffBounds{15, 16, 1000})) << "lines";
  EXPECT_FALSE(diff_lines(a, b, DiffBounds{16, 15, 1000})) << "edits";
  EXPECT_FALSE(diff_lines(a, b, DiffBounds{16, 16, 20})) << "work";
}

// Both ends are included. The ending follows the number, so "x\n" yields lines that all differ
// from the plain ones.
std::string numbered(int from, int to, std::string_view ending = "\n") {
  std::string text;
  for (int i = from; i <= to; ++i) text += "l" + std::to_string(i) + std::string(ending);
  return text;
}

struct DiffCase {
  const char* name;
  std::string old_content;
  std::string new_content;
  std::string expected;
};

std::string diff_of(const std::string& old_content, const std::string& new_content,
                    DiffForm* form = nullptr) {
  std::string out;
  Section section;
  section.first_line = 10;
  const DiffForm shown = write_section_diff("R.md", section, old_content, new_content,
                                            [&](std::string_view piece) { out.append(piece); });
  if (form != nullptr) *form = shown;
  return out;
}

TEST(SectionDiff, ShowsEachChangeInItsOwnHunk) {
  const std::vector<DiffCase> cases = {
      {"two changes seven lines apart are two hunks", numbered(1, 20),
       numbered(1, 4) + "new5\n" + numbered(6, 12) + "new13\n" + numbered(14, 20),
       "Diff in R.md at line 11:\n l2\n l3\n l4\n-l5\n+new5\n l6\n l7\n l8\n"
       "Diff in R.md at line 19:\n l10\n l11\n l12\n-l13\n+new13\n l14\n l15\n l16\n"},
      {"changes six lines apart share their context", numbered(1, 20),
       numbered(1, 4) + "new5\n" + numbered(6, 11) + "new12\n" + numbered(13, 20),
       "Diff in R.md at line 11:\n l2\n l3\n l4\n-l5\n+new5\n l6\n l7\n l8\n l9\n l10\n"
       " l11\n-l12\n+new12\n l13\n l14\n l15\n"},
      {"a line moved is one removal and one insertion", numbered(1, 9), numbered(2, 9) + "l1\n",
       "Diff in R.md at line 10:\n-l1\n l2\n l3\n l4\n"
       "Diff in R.md at line 16:\n l7\n l8\n l9\n+l1\n"},
      {"lines added at the end, the last without an ending", "a\nb", "a\nb\nc\n",
       "Diff in R.md at line 10:\n a\n-b\n+b\n+c\n"},
      {"a line whose ending alone changes, beside a changed line", "a\r\nb\nc\n", "a\nB\nc\n",
       "Diff in R.md at line 10:\n-a\\r\n+a\n-b\n+B\n c\n"},
      {"only the endings differ", "a\nb\r\nc\n", "a\nb\nc\n",
       "Diff in R.md at line 11: only the line endings differ: the README's lines end in "
       "CR LF, the list's in LF\n"},
      {"the same", "a\nb\n", "a\nb\n", ""},
  };
  for (const DiffCase& c : cases) {
    // Starts as the other value, so the check below fails if the form is never reported. Equal
    // contents and a difference in endings alone count as `lines` too.
    DiffForm form = DiffForm::one_block;
    EXPECT_EQ(diff_of(c.old_content, c.new_content, &form), c.expected) << c.name;
    EXPECT_EQ(form, DiffForm::lines) << c.name;
  }
}

TEST(SectionDiff, FallsBackToOneBlockPastTheEditBound) {
  // 5,000 lines replaced by 5,000 others: 10,000 edits.
  const std::string old_content = "same\n" + numbered(1, 5000) + "same\n";
  // No numbered line has a partner on the other side, while the "same" lines at both ends are kept
  // out of the block as context.
  std::string new_content = "same\n" + numbered(1, 5000, "x\n") + "same\n";
  DiffForm form = DiffForm::lines;
  const std::string diff = diff_of(old_content, new_content, &form);
  // The form has to be checked, because the text cannot tell: a line diff of these contents would
  // also be all removals followed by all insertions.
  EXPECT_EQ(form, DiffForm::one_block);
  std::string expected = "Diff in R.md at line 10:\n same\n";
  for (int i = 1; i <= 5000; ++i) expected += "-l" + std::to_string(i) + "\n";
  for (int i = 1; i <= 5000; ++i) expected += "+l" + std::to_string(i) + "x\n";
  expected += " same\n";
  EXPECT_EQ(diff, expected);
}

constexpr std::string_view kNoStart =
    "no `<!-- quillmark start -->` line; add one, and an `<!-- quillmark end -->` line after "
    "it, where the feature list should go";

struct MarkerCase {
  const char* name;
  std::string text;
  std::string expected;  ///< the section's first line, as a number, or the message
};

TEST(FindSection, TakesMarkersOutsideCodeBlocksOnly) {
  const std::string section = "<!-- quillmark start -->\nold\n<!-- quillmark end -->\n";
  const std::string code = "<!-- quillmark start -->\n<!-- quillmark end -->\n";
  const std::vector<MarkerCase> cases = {
      // A fence with a backtick in its info string is inline code: its
      // markers, with an end marker after, once cost the text after them.
      {"backticks after a backtick fence", "``` `x` ``` inline\n" + section + "after\n", "3"},
      {"a fence indented four spaces", "intro\n\n    ```\n" + section, "5"},
      {"markers in indented code",
       "intro\n\n    <!-- quillmark start -->\n    <!-- quillmark end -->\n\n" + section, "7"},
      {"a closing fence indented four spaces", "```\n    ```\n" + code + "```\n" + section, "7"},
      {"a closing fence with an info string", "~~~\n~~~ x\n" + code + "~~~\n" + section, "7"},
      {"a closing fence with a tab after it", "```\n" + code + "```\t\n" + section, "6"},
      {"markers in a fence that nothing closes", "```\n" + code,
       "no `<!-- quillmark start -->` line; add one, and an `<!-- quillmark end -->` line after "
       "it, where the feature list should go"},
      {"an indented marker is code after a paragraph too",
       "intro\n    <!-- quillmark start -->\n<!-- quillmark end -->\n",
       "no `<!-- quillmark start -->` line; add one before the `<!-- quillmark end -->` line "
       "(line 3)\nhelp: line 2 holds `<!-- quillmark start -->` indented four spaces or more, "
       "which Markdown reads as code; indent it less"},
  };
  for (const MarkerCase& c : cases) {
    const Result<Section> found = find_section(c.text);
    // Number and message share one string, so accepted and refused texts fit in one table; a
    // wrongly refused text shows its message in the failure.
    EXPECT_EQ(found ? std::to_string(found.value().first_line) : found.error(), c.expected)
        << c.name;
  }
}

TEST(FindSection, NamesTheLineThatComesCloseToAMissingMarker) {
  const std::string help_start =
      "\nhelp: line 2 (`<!--quillmark start-->`) is close to `<!-- quillmark start -->`; write "
      "the marker exactly as shown";
  const std::vector<MarkerCase> cases = {
      {"no spaces", "# T\n<!--quillmark start-->\n", std::string(kNoStart) + help_start},
      {"a dash and capitals, beside the end marker",
       "# T\n <!-- QuillMark-Start -->\n<!-- quillmark end -->\n",
       "no `<!-- quillmark start -->` line; add one before the `<!-- quillmark end -->` line "
       "(line 3)\nhelp: line 2 (`<!-- QuillMark-Start -->`) is close to "
       "`<!-- quillmark start -->`; write the marker exactly as shown"},
      {"the end marker, and only the first line close to it",
       "<!-- quillmark start -->\n<!-- quillmark  end-->\n<!--quillmark end-->\n",
       "no `<!-- quillmark end -->` line; add one after the `<!-- quillmark start -->` line "
       "(line 1), where the feature list should end\nhelp: line 2 "
       "(`<!-- quillmark  end-->`) is close to `<!-- quillmark end -->`; write the marker "
       "exactly as shown"},
      {"both, one indented", "x\n<!--quillmark start-->\n\n    <!-- quillmark end -->\n",
       std::string(kNoStart) + help_start +
           "\nhelp: line 4 holds `<!-- quillmark end -->` indented four spaces or more, which "
           "Markdown reads as code; indent it less"},
      {"other words are not close", "<!-- quillmark starts -->\n<!-- start -->\n",
       std::string(kNoStart)},
      {"inside a fence, a near line is text", "```\n<!--quillmark start-->\n```\n",
       std::string(kNoStart)},
  };
  for (const MarkerCase& c : cases) {
    const Result<Section> found = find_section(c.text);
    // The error exists only for a refused text, so a section found by mistake must stop the test
    // before it is read.
    ASSERT_FALSE(found) << c.name;
    EXPECT_EQ(found.error(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quillmark::cli

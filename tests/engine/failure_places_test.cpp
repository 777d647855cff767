// Where a manifest's failures point, what their help says, and how the
// command and the macro show them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmark/diagnostic.hpp"
#include "quillmark/documentation.hpp"

namespace quillmark {
namespace {

// Both numbers start at 1. In "[features]\nstd = [\"alloc\",", the bracket is the seventh
// character of the second line, so its place is {2, 7}.
struct Place {
  std::size_t line;
  std::size_t column;
};

// The expected message is not part of a row; it is only printed when the number of places differs.
struct Case {
  const char* name;
  const char* manifest;
  std::vector<Place> places;  // the failure's own first
  const char* help;           // a part of the help
};

TEST(FailurePlaces, EveryManifestFailurePointsAtItsLineAndSaysWhatToDo) {
  // The order of places is part of what a row expects: for `x = "a" ]` the value's start {2, 5}
  // comes before the stray closer {2, 9}. In the last row the closer is itself the value's start,
  // so one place is enough, and the two-byte key counts as one column, which puts `]` at 5 rather
  // than 6.
  const std::vector<Case> cases = {
      {"a documented table that is no dependency",
       "[package]\nname = \"x\"\n## doc\n[profile.dev]\n",
       {{4, 1}},
       "use `#!` for a heading or a paragraph"},
      {"#! inside a pending comment: both lines",
       "[features]\n## one\n  ## two\n#! text\n",
       {{4, 1}, {2, 1}},
       "move the `#!` line above"},
      {"a comment left at the end: its last line",
       "[features]\na = []\n## one\n   ## two\n",
       {{4, 4}},
       "add it, or start the comment's lines with `#`"},
      {"a comment above a key of [package]",
       "[package]\n## The name.\n  name = \"x\"\n",
       {{3, 3}},
       "`name` is neither a feature nor a dependency"},
      {"a comment above a dependency that is not optional",
       "[dependencies]\n## Logs.\nlog = \"0.4\"\n",
       {{3, 1}},
       "add `optional = true`"},
      {"a documented dependency table that is not optional: its header",
       "[package]\n## Logs.\n [dependencies.log]\nversion = \"0.4\"\n[features]\n",
       {{3, 2}},
       "add `optional = true`"},
      {"a header without its ]",
       "[features]\n  [dependencies\n",
       {{2, 3}},
       "a table header ends with `]`"},
      {"a feature's value that is no list",
       "[features]\nstd = \"alloc\"\n",
       {{2, 7}},
       "a feature's value is a list"},
      {"a list never closed: where it opens",
       "[features]\nstd = [\"alloc\",\n\"x\",\n",
       {{2, 7}},
       "the `[` is not closed"},
      {"a bracket never closed after the value's start",
       "[package]\nx = 1 { a = 2\n",
       {{2, 5}, {2, 7}},
       "the `{` is not closed"},
      {"a closer that closes nothing",
       "[package]\nx = \"a\" ]\n",
       {{2, 5}, {2, 9}},
       "this `]` closes no `[` or `{`"},
      {"a multi-line string never closed",
       "[package]\ndescription = \"\"\"\nabc\n",
       {{2, 15}},
       "the string that `\"\"\"` opens is not closed"},
      {"columns count characters, not bytes", "[package]\n\xC3\xA9 = ]\n", {{2, 5}}, "closes no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Documentation> read = read_documentation(c.manifest);
    // This has to be fatal, because the failure is read on the next line. It also ends the test,
    // so later rows don't run.
    ASSERT_FALSE(read.ok());
    const Failure& failure = read.failure();
    // The loop below indexes both lists with one counter, so their sizes must agree before it
    // starts.
    ASSERT_EQ(failure.places.size(), c.places.size()) << failure.message;
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      EXPECT_EQ(failure.places[i].line, c.places[i].line) << i;
      EXPECT_EQ(failure.places[i].column, c.places[i].column) << i;
    }
    // Only a part of the help is searched for, so the wording around it may change without
    // touching the row.
    EXPECT_NE(failure.help.find(c.help), std::string::npos) << failure.help;
  }
}

TEST(FailureDetails, ReadAsRustcWritesItsOwnErrors) {
  // The quoted line keeps its tab and loses its CRLF. The caret's line repeats the tab and adds
  // six spaces for `std = `, so the caret stands under column 8 however wide a tab is shown.
  const std::string manifest = "[features]\n## doc\n\tstd = [\"alloc\"\r\n";
  Failure failure{"message", {{3, 8, {}}, {2, 1, "the comment"}}, "do this"};
  // Each place gets its own arrow line, in the order given, and a note follows its caret. The help
  // comes once, after the last place.
  EXPECT_EQ(failure_details(failure, "Cargo.toml", manifest),
            " --> Cargo.toml:3:8\n"
            "  |\n"
            "3 | \tstd = [\"alloc\"\n"
            "  | \t      ^\n"
            " --> Cargo.toml:2:1\n"
            "  |\n"
            "2 | ## doc\n"
            "  | ^ the comment\n"
            "  |\n"
            "  = help: do this\n");

  // The gutter is as wide as the longest line number; without the text the
  // places are named alone.
  failure.places = {{12, 1, {}}};
  EXPECT_EQ(failure_details(failure, "a/Cargo.toml", {}),
            "  --> a/Cargo.toml:12:1\n"
            "   = help: do this\n");

  // A failure with no place names the file.
  EXPECT_EQ(failure_details(Failure{"Can't open", {}, {}}, "/x/Cargo.toml", {}),
            " --> /x/Cargo.toml\n");
}

}  // namespace
}  // namespace quillmark

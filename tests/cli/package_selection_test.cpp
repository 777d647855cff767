// The members a run chooses from cargo's package flags.
#include "package_selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmark::cli {
namespace {

// The order matters, because a selection holds indices into this list and the expected names
// follow it. "core" also begins "core-macros", which tells a whole name from a prefix, and two
// versions carry a pre-release or a build suffix.
const std::vector<WorkspaceMember> kMembers = {
    {"core", "1.2.3", "/w/core/Cargo.toml", std::nullopt},
    {"core-macros", "0.4.0", "/w/macros/Cargo.toml", std::nullopt},
    {"cli", "1.10.0-beta.1", "/w/cli/Cargo.toml", std::nullopt},
    {"xtask", "0.0.0+local", "/w/xtask/Cargo.toml", std::nullopt},
};

// The indices are looked up in kMembers, so pass only selections that were made from it.
std::vector<std::string> names(const Selection& selection) {
  std::vector<std::string> chosen;
  for (const std::size_t i : selection.members) chosen.push_back(kMembers[i].name);
  return chosen;
}

TEST(PackageSelection, SpecsChooseMembersInCargosOrder) {
  struct Case {
    PackageChoice choice;
    std::vector<std::string> chosen;
  };
  const Case cases[] = {
      {{true, {}, {}}, {"core", "core-macros", "cli", "xtask"}},
      {{true, {}, {"xtask", "core-*"}}, {"core", "cli"}},
      {{false, {"cli", "core"}, {}}, {"core", "cli"}},
      {{false, {"core*", "core"}, {}}, {"core", "core-macros"}},
      {{false, {"core@1.2.3"}, {}}, {"core"}},
      {{false, {"core@1"}, {}}, {"core"}},
      {{false, {"core@1.2"}, {}}, {"core"}},
      {{false, {"cli@1.10.0-beta.1"}, {}}, {"cli"}},
      {{false, {"xtask@0.0.0"}, {}}, {"xtask"}},
      {{false, {"c?i"}, {}}, {"cli"}},
      {{false, {"[cx]*"}, {}}, {"core", "core-macros", "cli", "xtask"}},
      {{false, {"[!c]*"}, {}}, {"xtask"}},
      {{false, {"[a-d]li"}, {}}, {"cli"}},
      {{false, {"*-*"}, {}}, {"core-macros"}},
  };
  for (const Case& c : cases) {
    const Result<Selection> selection = select_members(kMembers, c.choice);
    // The value is read next, so a refused choice has to end the test here.
    ASSERT_TRUE(selection) << selection.error();
    EXPECT_EQ(names(selection.value()), c.chosen);
  }
}

TEST(PackageSelection, SpecsThatMatchNoMemberOrCannotBeRead) {
  struct Case {
    PackageChoice choice;
    std::string error;
  };
  const Case cases[] = {
      {{false, {"core", "nope"}, {}}, "package `nope` not found in workspace"},
      {{false, {"nope-*"}, {}}, "package pattern `nope-*` not found in workspace"},
      // A version that only begins the member's digits is another version.
      {{false, {"core@1.2.30"}, {}}, "package `core@1.2.30` not found in workspace"},
      {{false, {"core@12"}, {}}, "package `core@12` not found in workspace"},
      {{false, {"cli@1.10.0"}, {}}, "package `cli@1.10.0` not found in workspace"},
      {{false, {"core@"}, {}},
       "invalid package ID specification `core@`: expected NAME or NAME@VERSION"},
      {{false, {"[ab"}, {}}, "invalid package pattern `[ab`: unclosed `[`"},
      {{true, {}, {"https://x.io/core#1.0"}},
       "package ID specification `https://x.io/core#1.0`: a URL is not taken here; give the "
       "package's name"},
  };
  for (const Case& c : cases) {
    const Result<Selection> selection = select_members(kMembers, c.choice);
    ASSERT_FALSE(selection) << c.error;
    EXPECT_EQ(selection.error(), c.error);
  }
}

TEST(PackageSelection, AnExcludeThatMatchesNothingWarnsAsCargoDoes) {
  // An unmatched exclude does not fail the run as an unmatched package does, and the excludes
  // beside it still apply: cli is gone from the result.
  const Result<Selection> selection = select_members(kMembers, {true, {}, {"nope", "cli"}});
  ASSERT_TRUE(selection);
  EXPECT_EQ(names(selection.value()), (std::vector<std::string>{"core", "core-macros", "xtask"}));
  EXPECT_EQ(selection.value().warnings,
            std::vector<std::string>{"excluded package `nope` not found in workspace"});
}

TEST(PackageSelection, GlobsMatchWholeNamesByCharacter) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A star must be able to take more than its shortest match: in "banana", "*a" succeeds only at
  // the last "a", since stopping at the first leaves "nana" over. A "]" directly after "[" or "[!"
  // belongs to the set and does not close it.
  const Case cases[] = {
      {"*", "", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*a", "banana", true},
      {"**x", "x", true},
      {"?", "é", true},  // one character of two bytes
      {"??", "é", false},
      {"[é]", "é", true},
      {"[]]", "]", true},
      {"[!]]", "a", true},
      {"[a-c]?", "bz", true},
      {"[a-c]", "d", false},
      {"core", "core-macros", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace quillmark::cli

// The run over a workspace's members, given as a list as cargo would give
// it: what is written, checked, skipped and reported, member by member.
#include "workspace_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.hpp"
#include "temp_dir.hpp"

namespace quillmark::cli {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Both markers carry their own line feed, so text joined before, between or after them starts on a
// fresh line.
const char kStart[] = "<!-- quillmark start -->\n";
const char kEnd[] = "<!-- quillmark end -->\n";

// Reads in binary mode so that expectations see the bytes as written, line endings included. A
// file that cannot be opened gives an empty string.
std::string read(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A relative path as the command shows it on this platform.
std::string shown(const char* path) {
  return fs::u8path(path).make_preferred().u8string();
}

std::string manifest(const std::string& name, const std::string& features) {
  return "[package]\nname = \"" + name + "\"\nversion = \"0.1.0\"\n\n[features]\n" + features;
}

struct Output {
  int status;
  std::string out;
  std::string err;
};

/// A workspace in a scratch folder, which is the current folder while the
/// test runs, as it is for a command run at a workspace's root.
class WorkspaceRun : public ::testing::Test {
 protected:
  // The old folder is saved in the initializer list, before the body moves into the scratch
  // folder. The three members cover the cases the tests build on: alpha has a stale list and an
  // undocumented `slow`, beta has a README without markers, and gamma has none.
  WorkspaceRun() : previous_(fs::current_path()) {
    fs::current_path(fs::u8path(dir_.path()));
    add("alpha", manifest("alpha", "## Fast paths.\nfast = []\nslow = []\n"),
        std::string("# alpha\n\n") + kStart + "stale\n" + kEnd + "after\n");
    add("beta", manifest("beta", "## Doc.\nb = []\n"), "# beta, no list\n");
    add("gamma", manifest("gamma", "## Doc.\ng = []\n"), std::nullopt);
  }
  // Leaves the scratch folder while it still exists: `dir_` is destroyed after this body has run,
  // and some platforms refuse to remove a current folder.
  ~WorkspaceRun() override { fs::current_path(previous_); }

  /// A member in folder NAME, with its README.md unless none.
  void add(const std::string& name, const std::string& toml,
           const std::optional<std::string>& readme) {
    dir_.mkdir(name);
    const std::string manifest_path = dir_.write(name + "/Cargo.toml", toml);
    std::optional<std::string> readme_path;
    if (readme) readme_path = dir_.write(name + "/README.md", *readme);
    // The version is fixed and is not taken from TOML, so a manifest without one, as in the
    // `broken` cases, can still be added. Members are handed to the run in the order they were
    // added.
    members_.push_back({name, "0.1.0", manifest_path, readme_path});
  }

  std::string path(const std::string& name) const { return dir_.path(name); }

  // Runs the command over the members added so far, with both streams captured. The default choice
  // takes every member; the tests otherwise clear the flag and name members in the first list, or
  // keep it and leave some out through the second.
  Output run(const Options& options, const PackageChoice& choice = {true, {}, {}}) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = run_workspace(options, choice, members_, "cargo quillmark");
    std::string out = ::testing::internal::GetCapturedStdout();
    // Both captures have to be collected on each run, since googletest allows one capture of a
    // stream at a time and a test may call this twice. Braces evaluate left to right, so the
    // status and output are in place first.
    return {status, std::move(out), ::testing::internal::GetCapturedStderr()};
  }

  static Options readme(Options::Readme mode) {
    Options options;
    options.readme = mode;
    return options;
  }

  TempDir dir_;
  fs::path previous_;
  std::vector<WorkspaceMember> members_;
};

TEST_F(WorkspaceRun, WriteThenCheckSkippingMembersWithoutMarkersOrReadme) {
  // Kept from before the run, to show below that a skipped README is left byte for byte as it was.
  const std::string beta_readme = read(path("beta/README.md"));
  const Output write = run(readme(Options::Readme::Write));
  EXPECT_EQ(write.status, kExitSuccess) << write.err;
  EXPECT_EQ(write.out, "");
  EXPECT_EQ(write.err, "note: skipping `beta`: " + shown("beta/README.md") +
                           " has no quillmark markers\n"
                           "note: skipping `gamma`: it has no README\n"
                           "       Wrote 1 README (0 up to date, 1 updated), 2 packages skipped\n");
  // The text between the markers is replaced, while the heading, the markers and `after` stay.
  // `slow` has no documentation and so gets no line in the list.
  EXPECT_EQ(read(path("alpha/README.md")), std::string("# alpha\n\n") + kStart +
                                               "* **`fast`** —  Fast paths.\n" + kEnd + "after\n");
  EXPECT_EQ(read(path("beta/README.md")), beta_readme);

  // Runs on the files the write has just left, so alpha's README, counted as updated above, must
  // now count as up to date.
  const Output check = run(readme(Options::Readme::Check));
  EXPECT_EQ(check.status, kExitSuccess) << check.err;
  EXPECT_NE(check.err.find("     Checked 1 README (1 up to date, 0 out of date), 2 packages "
                           "skipped\n"),
            std::string::npos)
      << check.err;
}

TEST_F(WorkspaceRun, AStaleReadmeFailsTheCheckWithItsDiffAndTheOthersGoOn) {
  // Delta's README already holds the line its manifest gives, so it is the one up to date, next to
  // alpha's stale one.
  add("delta", manifest("delta", "## Doc.\nd = []\n"),
      std::string(kStart) + "* **`d`** —  Doc.\n" + kEnd);
  const Output check = run(readme(Options::Readme::Check));
  EXPECT_EQ(check.status, kExitFailure);
  EXPECT_EQ(check.out, "Diff in " + shown("alpha/README.md") +
                           " at line 4:\n-stale\n+* **`fast`** —  Fast paths.\n");
  // The command offered names the package as well, so that following it rewrites this README and
  // not those of the other members.
  EXPECT_NE(check.err.find("error: package `alpha`: " + shown("alpha/README.md") +
                           ": the feature list is out of "
                           "date; run `cargo quillmark --write -p alpha`\n"),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("Checked 2 READMEs (1 up to date, 1 out of date), 2 packages skipped"),
            std::string::npos)
      << check.err;
}

TEST_F(WorkspaceRun, AFailingManifestIsReportedWithItsPlaceAndTheOthersGoOn) {
  add("broken", "[package]\nname = \"broken\"\n\n## oops\n[lints.rust]\n",
      std::string(kStart) + kEnd);
  const Output write = run(readme(Options::Readme::Write));
  EXPECT_EQ(write.status, kExitFailure);
  EXPECT_NE(write.err.find("error: package `broken`: Not a feature: `[lints.rust]`\n"),
            std::string::npos)
      << write.err;
  // The place is shown relative to the current folder, with the platform's own separator, which is
  // why the path is put together here.
  EXPECT_NE(write.err.find(std::string("--> broken") +
                           static_cast<char>(fs::path::preferred_separator) + "Cargo.toml:5:1\n"),
            std::string::npos)
      << write.err;
  // The count of 2 covers the READMEs attempted: alpha, updated, and broken, failed. Beta and
  // gamma are not part of it.
  EXPECT_NE(write.err.find("Wrote 2 READMEs (0 up to date, 1 updated, 1 failed)"),
            std::string::npos)
      << write.err;
  EXPECT_NE(read(path("alpha/README.md")).find("fast"), std::string::npos);
}

TEST_F(WorkspaceRun, AReadmeThatTwoMembersNameIsWrittenForNeither) {
  const std::string shared = std::string(kStart) + "old\n" + kEnd;
  dir_.mkdir("docs");
  const std::string docs = dir_.write("docs/README.md", shared);
  // Both members are added without a README of their own and then pointed at the same file. Their
  // manifests are sound, so the shared file is the sole reason for the refusal.
  for (const char* name : {"one", "two"}) {
    add(name, manifest(name, "## Doc.\nx = []\n"), std::nullopt);
    members_.back().readme = docs;
  }
  const Output write = run(readme(Options::Readme::Write));
  EXPECT_EQ(write.status, kExitFailure);
  // The file must keep its old text, not the list of whichever member came last.
  EXPECT_EQ(read(docs), shared);
  const std::string error = "error: " + shown("docs/README.md") +
                            " is the README of `one` and `two`, so it is written for none of them; "
                            "choose one with `cargo quillmark --write -p one`\n";
  EXPECT_NE(write.err.find(error), std::string::npos) << write.err;
  // The first and last places where the error occurs are the same, so it is there once. The
  // expectation before this one rules out that both searches found nothing.
  EXPECT_EQ(write.err.find(error), write.err.rfind(error)) << "reported once";
  // The clash stops `one` and `two`, but alpha is still written in the same run.
  EXPECT_NE(read(path("alpha/README.md")).find("fast"), std::string::npos);

  // Chosen alone, the member's README is its own.
  const Output one = run(readme(Options::Readme::Write), {false, {"one"}, {}});
  EXPECT_EQ(one.status, kExitSuccess) << one.err;
  EXPECT_NE(read(docs).find("* **`x`** —  Doc."), std::string::npos);
}

TEST_F(WorkspaceRun, ACheckThatFindsNothingToCheckFails) {
  // Beta has no markers and gamma has no README, so choosing these two leaves nothing to compare.
  // A check that compared nothing must not pass as success.
  const Output check = run(readme(Options::Readme::Check), {false, {"beta", "gamma"}, {}});
  EXPECT_EQ(check.status, kExitFailure);
  EXPECT_NE(check.err.find("Checked 0 READMEs (0 up to date, 0 out of date), 2 packages skipped\n"),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("error: none of the 2 packages chosen has a README with quillmark "
                           "markers, so nothing was checked\n"),
            std::string::npos)
      << check.err;
}

// An allowance is either a feature's name, which counts for every member, or `member/feature`,
// which counts for that member. One that matches no warning becomes a warning itself.
TEST_F(WorkspaceRun, LintWithAllowancesForEveryMemberOrOne) {
  Options options;
  options.lint = true;
  struct Case {
    std::vector<std::string> allowed;
    int status;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // In the last case beta has no feature `slow` and no member has `nothing`, so alpha's warning
  // stays and both allowances are reported: 1 + 2 = 3 warnings. The summary still says 1 package,
  // because the warnings about allowances belong to no package.
  const Case cases[] = {
      {{},
       kExitFailure,
       {"warning: feature `slow` has no documentation\n",
        "--> " + shown("alpha/Cargo.toml") + ":8:1\n",
        "      Linted 3 packages (1 warning in 1 package)\n"},
       {}},
      {{"slow"}, kExitSuccess, {"Linted 3 packages (0 warnings)\n"}, {"warning:"}},
      {{"alpha/slow"}, kExitSuccess, {"Linted 3 packages (0 warnings)\n"}, {"warning:"}},
      {{"beta/slow", "nothing"},
       kExitFailure,
       {"warning: feature `slow` has no documentation\n",
        "warning: `--allow beta/slow` silences nothing\n",
        "warning: `--allow nothing` silences nothing\n",
        "Linted 3 packages (3 warnings in 1 package)\n"},
       {}},
  };
  for (const Case& c : cases) {
    // The other options stay the same from case to case, so the outcome depends on the allowances
    // alone.
    options.allowed = c.allowed;
    const Output lint = run(options);
    EXPECT_EQ(lint.status, c.status) << lint.err;
    for (const std::string& text : c.present) {
      EXPECT_NE(lint.err.find(text), std::string::npos) << text << " in\n" << lint.err;
    }
    for (const std::string& text : c.absent) {
      EXPECT_EQ(lint.err.find(text), std::string::npos) << text << " in\n" << lint.err;
    }
  }
}

TEST_F(WorkspaceRun, JsonIsOneDocumentWithAnEntryForEveryMember) {
  // A member that fails in the middle of the document, to show that its error becomes an entry and
  // that the document is still closed properly.
  add("broken", "[package]\nname = \"broken\"\n\n## oops\n[lints.rust]\n", std::nullopt);
  Options options;
  options.format = Options::Format::Json;
  const Output json = run(options, {true, {}, {"beta"}});
  EXPECT_EQ(json.status, kExitFailure);
  // With JSON the error is told inside the document, so standard error stays empty and the exit
  // status is what signals the failure.
  EXPECT_EQ(json.err, "");
  // A backslash in a path has to be escaped in a JSON string, so where the separator is `\` the
  // output holds two of them.
  const std::string sep = fs::path("/").make_preferred().u8string() == "\\" ? "\\\\" : "/";
  // Searching backwards from position 0 can match at the very start or not at all, so this tests
  // for a prefix.
  EXPECT_EQ(json.out.rfind(
                "{\n  \"version\": 1,\n  \"packages\": [\n    {\n      \"name\": \"alpha\",\n", 0),
            0u)
      << json.out;
  // One sample for each shape of entry: a member with a README and its items, one whose `readme`
  // is null, and one that has an `error` in place of `items`.
  for (const std::string& text :
       {"      \"manifest\": \"alpha" + sep + "Cargo.toml\",\n      \"readme\": \"alpha" + sep +
            "README.md\",\n      \"version\": 1,\n      \"items\": [\n        {\"kind\": "
            "\"feature\", \"name\": \"fast\"",
        std::string("      \"name\": \"gamma\",\n      \"manifest\": \"gamma") + sep +
            "Cargo.toml\",\n      \"readme\": null,\n",
        std::string("      \"name\": \"broken\",\n      \"manifest\": \"broken") + sep +
            "Cargo.toml\",\n      \"error\": {\"message\": \"Not a feature: `[lints.rust]`\", "
            "\"line\": 5, \"column\": 1, \"help\": "}) {
    EXPECT_NE(json.out.find(text), std::string::npos) << text << "\nin\n" << json.out;
  }
  // The quotes make this a search for the name as a JSON string; beta was left out by the choice
  // and must have no entry.
  EXPECT_EQ(json.out.find("\"beta\""), std::string::npos);
  // The expected ending is 13 characters long, and the number must change with it. It shows that
  // the last entry, the list and the document are each closed once.
  EXPECT_EQ(json.out.substr(json.out.size() - 13), "\n    }\n  ]\n}\n");
}

// A README given by path can belong to a single package, so choosing several is a usage error and
// not a failed check.
TEST_F(WorkspaceRun, AFileNamesTheReadmeOfOnePackageOnly) {
  Options options = readme(Options::Readme::Check);
  options.readme_file = "alpha/README.md";
  // `*a` matches alpha, beta and gamma, which gives the 3 in the message.
  const Output many = run(options, {false, {"*a"}, {}});
  EXPECT_EQ(many.status, kExitUsage);
  EXPECT_NE(many.err.find("names the README of one package, and 3 are chosen"), std::string::npos)
      << many.err;
  // With one package chosen the check goes ahead and fails because alpha's list is stale. The
  // command offered repeats the path, so that it writes the same file that was checked.
  const Output one = run(options, {false, {"alpha"}, {}});
  EXPECT_EQ(one.status, kExitFailure);
  EXPECT_NE(one.err.find("run `cargo quillmark --write=alpha/README.md -p alpha`"),
            std::string::npos)
      << one.err;
}

}  // namespace
}  // namespace quillmark::cli

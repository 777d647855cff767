// The command line as the option table reads it: the options each command
// line gives, the reason each unusable one is refused, and the help's layout.
#include "options.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quillmark::cli {
namespace {

using Arguments = std::vector<std::string>;

// A refused line fails the calling test with the parser's message, but the test runs on:
// EXPECT_TRUE does not stop it, and value_or supplies a default Options. After one refusal the
// caller's own checks may therefore fail as well, and the first failure is the one to read.
Options parsed(const Arguments& arguments) {
  ParsedCommandLine result = parse_command_line(arguments);
  EXPECT_TRUE(result.options) << result.usage_error;
  return result.options.value_or(Options{});
}

TEST(CommandLine, ValuesAndPaths) {
  // An option's value may be joined with `=` or stand as the next argument; one spelling of each
  // is used here, and what remains, "crate", becomes the path.
  const Options spelled = parsed({"--format=json", "--feature-label", "`{feature}`", "crate"});
  EXPECT_EQ(spelled.format, Options::Format::Json);
  EXPECT_EQ(spelled.feature_label, "`{feature}`");
  EXPECT_EQ(spelled.path, "crate");
  // A separate flag is needed because `path` is never empty: without a PATH it holds ".", which a
  // user may also have typed.
  EXPECT_TRUE(spelled.path_given);

  // The last label counts; --allow adds up; a value may begin with "-".
  const Options repeated = parsed({"--feature-label={feature}1", "--feature-label={feature}2",
                                   "--lint", "--allow", "a", "--allow=b", "--check=-x.md"});
  EXPECT_EQ(repeated.feature_label, "{feature}2");
  EXPECT_EQ(repeated.allowed, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(repeated.readme, Options::Readme::Check);
  EXPECT_EQ(repeated.readme_file, "-x.md");
  EXPECT_FALSE(repeated.path_given);

  // "-" is standard input; after "--" everything is a path.
  EXPECT_EQ(parsed({"-"}).path, "-");
  EXPECT_EQ(parsed({"--", "--lint"}).path, "--lint");
  // The argument must not count twice: taken as a path after "--", it may not set the flag of the
  // same name too.
  EXPECT_FALSE(parsed({"--", "--lint"}).lint);
}

TEST(CommandLine, HelpAndVersionEndIt) {
  // The line is read from left to right, and help or version ends the reading, so the unknown
  // option after "-h" and the two paths after "--version" are not judged. In the reverse order
  // below, the unknown option is met first and its error wins.
  EXPECT_EQ(parsed({"-h", "--frobnicate"}).action, Options::Action::Help);
  EXPECT_EQ(parsed({"--version", "a", "b"}).action, Options::Action::Version);
  EXPECT_EQ(parse_command_line({"--frobnicate", "-h"}).usage_error,
            "unknown option '--frobnicate'");
}

TEST(CommandLine, UsageErrors) {
  // An empty error marks a line that must be accepted. Messages are compared whole, so rewording
  // one in the parser means changing its row here.
  const struct {
    Arguments arguments;
    std::string error;
  } cases[] = {
      {{"--lint=yes"}, "unknown option '--lint=yes'"},
      {{"--formats"}, "unknown option '--formats'"},
      {{"--feature-label"}, "option '--feature-label' needs a value"},
      {{"--format", "yaml"}, "unknown format 'yaml' (expected 'markdown' or 'json')"},
      {{"--format="}, "unknown format '' (expected 'markdown' or 'json')"},
      {{"--write", "a", "--check", "b"},
       "'--write' and '--check' can be given only once, and not together"},
      {{"--check", "a", "--check", "a"},
       "'--write' and '--check' can be given only once, and not together"},
      {{"--allow", "x", "--lint"}, ""},  // in any order
      {{"--allow", "x"}, "'--allow' needs '--lint'"},
      {{"--allow", "x", "--format", "json"}, "'--allow' needs '--lint'"},
      {{"--lint", "--write", "a"}, "'--lint' cannot be combined with '--write'"},
      {{"--format", "json", "--check", "a"}, "'--format json' cannot be combined with '--check'"},
  };
  // The second check holds the parser to one outcome: options exactly when there is no message.
  // The argument count is printed because several rows begin alike: the three that start with
  // "--allow" have 3, 2 and 4 arguments. Each row needs at least one argument, since front() is
  // read.
  for (const auto& c : cases) {
    const ParsedCommandLine result = parse_command_line(c.arguments);
    EXPECT_EQ(result.usage_error, c.error) << c.arguments.front() << " " << c.arguments.size();
    EXPECT_EQ(result.options.has_value(), c.error.empty()) << c.arguments.front();
  }
}

// The FILE of --check and --write is the next argument unless that begins
// with "-"; `=` always gives one.
TEST(CommandLine, TheFileOfCheckAndWriteMayBeLeftOut) {
  // In the row "--check -- x.md" the "--" begins with "-", so it is not the FILE; it ends the
  // options and x.md becomes the path. In "--check= crate" the `=` has already given an empty
  // FILE, so crate is left to be the path. A FILE left out and an empty one both give "".
  const struct {
    Arguments arguments;
    Options::Readme readme;
    std::string file;
    bool lint;
    std::string path;
  } cases[] = {
      {{"--check", "README.md"}, Options::Readme::Check, "README.md", false, "."},
      {{"--check", "--lint"}, Options::Readme::Check, "", true, "."},
      {{"--check"}, Options::Readme::Check, "", false, "."},
      {{"--write", "--feature-label={feature}"}, Options::Readme::Write, "", false, "."},
      {{"--write=-"}, Options::Readme::Write, "-", false, "."},
      {{"--check=", "crate"}, Options::Readme::Check, "", false, "crate"},
      {{"--check", "--", "x.md"}, Options::Readme::Check, "", false, "x.md"},
  };
  for (const auto& c : cases) {
    const Options options = parsed(c.arguments);
    EXPECT_EQ(options.readme, c.readme) << c.arguments.front();
    EXPECT_EQ(options.readme_file, c.file) << c.arguments.front();
    EXPECT_EQ(options.lint, c.lint) << c.arguments.front();
    EXPECT_EQ(options.path, c.path) << c.arguments.front();
  }
}

// The package flags: what they combine with, and what has no clear meaning.
TEST(CommandLine, PackageFlags) {
  // "--check" is followed by "--lint", so it takes no FILE and each chosen package keeps its own
  // README. "-p" and "--package" fill one list in the order given, and a pattern such as "b*" is
  // stored as written, not resolved here.
  const Options chosen = parsed(
      {"-p", "a", "--package=b*", "--check", "--lint", "--allow", "a/x", "--manifest-path", "w"});
  EXPECT_EQ(chosen.packages, (std::vector<std::string>{"a", "b*"}));
  EXPECT_EQ(chosen.manifest_path, "w");
  // Beside package flags the manifest path stays in its own field and does not count as a PATH,
  // which those flags refuse.
  EXPECT_FALSE(chosen.path_given);
  // "--write" stands last, so no argument follows that could be read as its FILE, which
  // "--workspace" would refuse.
  const Options excluded = parsed({"--workspace", "--exclude", "a", "--exclude=b", "--write"});
  EXPECT_TRUE(excluded.workspace);
  EXPECT_EQ(excluded.excluded, (std::vector<std::string>{"a", "b"}));
  // Without the package flags, --manifest-path names the crate as PATH does.
  const Options alone = parsed({"--manifest-path", "c/Cargo.toml"});
  EXPECT_EQ(alone.path, "c/Cargo.toml");
  EXPECT_TRUE(alone.path_given);

  // Which message a row gets depends on where "crate" lands: after "--check" it is the FILE, after
  // "--lint", which takes no value, it is the PATH. The "-" after "--check" cannot be a FILE, so
  // it becomes the path and means standard input. A FILE is refused with two "-p" but accepted
  // with one, as the last row shows.
  const struct {
    Arguments arguments;
    std::string error;
  } cases[] = {
      {{"--exclude", "a", "--check"}, "'--exclude' needs '--workspace'"},
      {{"--workspace", "-p", "a", "--check"},
       "'--workspace' and '--package' cannot be combined: '--workspace' takes every member, less "
       "those of '--exclude'"},
      {{"--workspace"}, "'--workspace' needs '--check', '--write', '--lint' or '--format json'"},
      {{"-p", "a"}, "'--package' needs '--check', '--write', '--lint' or '--format json'"},
      {{"--workspace", "--check", "crate"},
       "a FILE for '--check' or '--write' names the README of one package; leave it out to use "
       "each package's own"},
      {{"-p", "a", "-p", "b", "--write=R.md"},
       "a FILE for '--check' or '--write' names the README of one package; leave it out to use "
       "each package's own"},
      {{"--workspace", "--lint", "crate"},
       "'--workspace' takes the workspace from the current folder or '--manifest-path', not from "
       "PATH"},
      {{"-p", "a", "--lint", "-"},
       "'--package' takes the workspace from the current folder or '--manifest-path', not from "
       "PATH"},
      {{"--manifest-path", "a/Cargo.toml", "b"},
       "'--manifest-path' and PATH both name the manifest; give one of them"},
      {{"--check", "-"},
       "'--check' and '--write' without FILE need the crate's folder, and standard input has "
       "none; name the FILE"},
      {{"-p", "a", "--check=R.md"}, ""},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine result = parse_command_line(c.arguments);
    EXPECT_EQ(result.usage_error, c.error) << c.arguments.front() << " " << c.arguments.size();
  }
}

// Each option's description starts in the column of the others, its further
// lines too, and no line is wider than a terminal.
TEST(Help, DescriptionsInOneColumn) {
  std::istringstream text(help("quillmark"));
  std::string line;
  // Zero means that no row has been seen yet; the first row sets the column and the later ones
  // must agree with it.
  std::size_t column = 0;
  int rows = 0;
  // True from a heading to the next empty line, so the usage text around the lists is held to the
  // width but not to the column.
  bool in_list = false;
  while (std::getline(text, line)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line == "Arguments:" || line == "Options:") {
      in_list = true;
    } else if (line.empty()) {
      in_list = false;
    } else if (in_list) {
      ++rows;
      // An entry has its name in the third column, after two spaces; a further line of a
      // description has a space there.
      const bool names_an_entry = line.size() > 2 && line[2] != ' ';
      // The name ends at the first gap of two spaces, so the single space in "  -h, --help  Text"
      // is passed over: the gap is at 12 and the description starts at 14. An entry without such a
      // gap gives npos, which differs from a column already set.
      const std::size_t start =
          line.find_first_not_of(' ', names_an_entry ? line.find("  ", 2) : 0);
      if (column == 0) column = start;
      EXPECT_EQ(start, column) << line;
    }
  }
  // Without this the test would pass with nothing checked if the headings were renamed and no row
  // was recognised.
  EXPECT_GT(rows, 10);
}

}  // namespace
}  // namespace quillmark::cli

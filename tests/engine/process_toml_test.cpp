/*
 * Feeds whole manifests as text to process_toml and checks the Markdown or the failure message
 * that comes back. The first tests are tables of rows, each run by a loop below its table; a row
 * is a call of its own, so rows share nothing and may be reordered. Where a table mixes good and
 * bad manifests, the loop compares whichever text the result holds. The last tests build large
 * manifests in code, together with the output or the counts they must give, so that slow or deeply
 * recursive handling shows up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillmark/engine.hpp"

namespace quillmark {
namespace {

// The whole output when no feature is documented. It has no newline at its end, and it replaces
// free text too: a manifest with `#!` lines but no documented feature gives just this.
constexpr const char* kNothing = "*No documented features in Cargo.toml*";

// For manifests that must succeed. A failure is recorded with its message and an empty string is
// returned, so the calling test goes on to its own comparison.
std::string markdown(std::string_view manifest, const Args& args = {}) {
  auto result = process_toml(manifest, args);
  // The message is streamed only when the check fails, so error() is not called on a good result.
  EXPECT_TRUE(result.ok()) << result.error();
  // The result is a non-const local so that its text can be moved out; the scale tests return
  // megabytes here.
  return result.ok() ? std::move(result).value() : std::string();
}

// FeatureLabel uses the same type but puts a label, not a manifest, in the second field. The texts
// are std::string because some rows join pieces at run time.
struct Case {
  const char* name;
  std::string manifest;
  std::string expected;  // the Markdown, or the failure message
};

// Messages are compared whole, so names, quotes and inner white space in them all count.
TEST(ProcessToml, FailureMessages) {
  // A comment's lines are joined by a newline and one space, and then the whole is trimmed. The
  // lines `## a`, `##` and `##   b` hold " a", "" and "   b", which gives "a\n \n    b": four
  // spaces before b, one from the join and three of its own. A documented dependency table is
  // judged by its own keys only: `optional = true` under a following [dependencies.bar] does not
  // help foo, and foo's failure is reported before a bad value in a later table.
  const std::vector<Case> cases = {
      {"#! line after a pending ##", "[features]\n## a\n#! b\n",
       "Cannot mix ## and #! comments between features."},
      {"#! line after a bare ##", "##\n#!\n", "Cannot mix ## and #! comments between features."},
      {"header without ]", "[features\n", "Parse error while parsing line: [features"},
      {"header without ] quotes the trimmed line", "  [a.b = 1 # x \t\n",
       "Parse error while parsing line: [a.b = 1 # x"},
      {"documented [package]", "## doc\n[package]\n", "Not a feature: `[package]`"},
      {"documented [features]", "## doc\n[features]\n", "Not a feature: `[features]`"},
      {"documented table without a dot", "## doc\n[dependencies]\n",
       "Not a feature: `[dependencies]`"},
      {"documented table of another kind", "## Dev\n[profile.dev] # fast\n",
       "Not a feature: `[profile.dev] # fast`"},
      {"documented array of tables", "## doc\n[[bin]]\n", "Not a feature: `[[bin]]`"},
      {"stray ] in an undocumented value", "[package]\nname = ]\n",
       "Parse error while parsing value name: unbalanced source"},
      {"value open at the end", "[features]\nx = [\n\"a\",\n",
       "Parse error while parsing value x: unbalanced source"},
      {"value key loses its double quotes", "\"my key\" = }\n",
       "Parse error while parsing value my key: unbalanced source"},
      {"undocumented feature that is no list", "[features]\nfoo = \"bar\"\n",
       "Parse error while parsing dependency foo"},
      {"default that is no list", "[features]\ndefault = 'a'\n",
       "Parse error while parsing dependency default"},
      {"documented plain dependency", "[dependencies]\n## d\nfoo = \"1\"\n",
       "Dependency foo is not an optional dependency"},
      {"optional = false", "[dependencies]\n## d\nfoo = { version = \"1\", optional = false }\n",
       "Dependency foo is not an optional dependency"},
      {"optional without =", "[dependencies]\n## d\nfoo = { optional }\n",
       "Dependency foo is not an optional dependency"},
      {"documented plain dev-dependency", "[dev-dependencies]\n## d\nfoo = \"1\"\n",
       "Dependency foo is not an optional dependency"},
      {"documented plain target dependency",
       "[target.'cfg(unix)'.dependencies]\n## d\n\"foo\" = \"1\"\n",
       "Dependency foo is not an optional dependency"},
      {"documented table without optional", "## d\n[dependencies.foo]\nversion = \"1\"\n",
       "Dependency foo is not an optional dependency"},
      {"documented table with nothing in it", "## d\n[dependencies.foo]\n",
       "Dependency foo is not an optional dependency"},
      {"documented table with optional = false",
       "## d\n[dependencies.foo]\nversion = \"1\"\noptional = false\n",
       "Dependency foo is not an optional dependency"},
      {"documented table whose keys only name optional",
       "## d\n[dependencies.foo]\nfeatures = [\"optional\"]\npackage = 'optional'\n",
       "Dependency foo is not an optional dependency"},
      {"optional = true in the next table counts for that one only",
       "## d\n[dependencies.foo]\nversion = \"1\"\n[dependencies.bar]\noptional = true\n",
       "Dependency foo is not an optional dependency"},
      {"documented dev-dependency table", "## d\n[dev-dependencies.foo]\nversion = \"1\"\n",
       "Dependency foo is not an optional dependency"},
      {"documented table under a target", "## d\n[target.'cfg(unix)'.build-dependencies.\"foo\"]\n",
       "Dependency foo is not an optional dependency"},
      {"a table's failure comes before those of later tables",
       "## d\n[dependencies.foo]\nversion = \"1\"\n[features]\nx = 'bad'\n",
       "Dependency foo is not an optional dependency"},
      {"documented key in [package]", "[package]\n## x\nname = 'a'\n",
       "Comment cannot be associated with a feature: \"x\""},
      {"documented key before any table", "## x\nname = 'a'\n",
       "Comment cannot be associated with a feature: \"x\""},
      {"documented key in a dependency's own table", "[dependencies.foo]\n## x\noptional = true\n",
       "Comment cannot be associated with a feature: \"x\""},
      {"features test is exact", "[Features]\n## x\na = []\n",
       "Comment cannot be associated with a feature: \"x\""},
      {"message carries the whole comment, trimmed", "[package]\n## a\n##\n##   b\nname = 'a'\n",
       "Comment cannot be associated with a feature: \"a\n \n    b\""},
      {"comment left at the end", "[features]\n## a\na = []\n## b\n",
       "Found comment not associated with a feature"},
      {"bare ## left at the end", "##\n", "Found comment not associated with a feature"},
      {"first failure wins", "[features]\nfoo = 'x'\n[package\n",
       "Parse error while parsing dependency foo"},
  };
  for (const Case& c : cases) {
    const auto result = process_toml(c.manifest, Args{});
    // The value is streamed only if the call succeeded against expectation, which is exactly when
    // there is one to print. The check is fatal because error() is read next.
    ASSERT_FALSE(result.ok()) << c.name << "\n" << result.value();
    EXPECT_EQ(result.error(), c.expected) << c.name;
  }
}

// Bullets come in the order of the manifest, with free text between them where it stood.
TEST(ProcessToml, Documents) {
  // A bullet is the name, the marker if `default` reaches it, then a separator and the comment.
  // Two spaces follow the separator for `## A`: one belongs to the bullet and one is the comment's
  // own, so `##   a` gives four. A comment with nothing in it leaves out the separator as well.
  // Free text after a bullet is set off by one empty line per block, not per line: `#! x` and `#!
  // y` after a's bullet give "\n x\n y\n".
  const std::vector<Case> cases = {
      {"empty manifest", "", kNothing},
      {"no doc comments", "[package]\nname = 'a'\n[features]\ndefault = ['a']\na = []\n", kNothing},
      {"free text but no feature", "#! Just text\n[features]\na = []\n#! more\n", kNothing},
      {"quoted key loses its double quotes", "[features]\n## d\n\"my-feature\" = []\n",
       "* **`my-feature`** \xE2\x80\x94  d\n"},
      {"dependency table", "## d\n[dependencies.foo]\nversion = '1'\noptional = true\n",
       "* **`foo`** \xE2\x80\x94  d\n"},
      {"dependency table with optional after other keys and comments",
       "## d\n[dependencies.foo]\nversion = '1'\n# why\nfeatures = [\n  'x',\n]\n"
       "\"optional\" = true # so that it is a feature\n[features]\nx = []\n",
       "* **`foo`** \xE2\x80\x94  d\n"},
      {"dependency table with spaces", "## d\n[ dependencies . foo ]\noptional=true\n",
       "* **`foo`** \xE2\x80\x94  d\n"},
      {"dependency table under a target",
       "## d\n[target.'cfg(unix)'.dependencies.foo]\noptional = true\n",
       "* **`foo`** \xE2\x80\x94  d\n"},
      {"dependency table suffix test has no word boundary",
       "## d\n[mydependencies.foo]\noptional = true\n", "* **`foo`** \xE2\x80\x94  d\n"},
      {"optional dependencies",
       "[dependencies]\n## a\na = { version = \"1\", optional = true }\n"
       "## b\nb = { optional=true, version = \"1\" }\n"
       "## c\nc = {\n  version = \"1\",\n  optional = true,\n}\n"
       "[workspace.dependencies]\n## d\nd = { optional =  truely }\n",
       "* **`a`** \xE2\x80\x94  a\n* **`b`** \xE2\x80\x94  b\n* **`c`** \xE2\x80\x94  c\n"
       "* **`d`** \xE2\x80\x94  d\n"},
      {"default itself documented", "[features]\n## The default\ndefault = [\"a\"]\n## A\na = []\n",
       "* **`default`** \xE2\x80\x94  The default\n"
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"},
      {"bare ## gives no description", "[features]\n##\na = []\n", "* **`a`**\n"},
      {"trailing bare ## lines are dropped from the description",
       "[features]\n## a\n##\n##\na = []\n", "* **`a`** \xE2\x80\x94  a\n"},
      {"leading spaces of the comment stay", "[features]\n##   a\n##\tb\na = []\n",
       "* **`a`** \xE2\x80\x94    a\n"},
      {"non-doc lookalikes are ignored", "[features]\n##\tx\n#!y\n###z\n#!#w\n## a\na = []\n",
       "* **`a`** \xE2\x80\x94  a\n"},
      {"bare #! adds an empty line", "#!\n[features]\n## a\na = []\n#!\n",
       "\n* **`a`** \xE2\x80\x94  a\n\n\n"},
      {"one empty line before each block after a bullet",
       "[features]\n## a\na = []\n#! x\n#! y\n## b\nb = []\n",
       "* **`a`** \xE2\x80\x94  a\n\n x\n y\n* **`b`** \xE2\x80\x94  b\n"},
      {"## after #! is fine", "#! top\n## a\n[dependencies.a]\noptional = true\n",
       " top\n* **`a`** \xE2\x80\x94  a\n"},
      {"chain", "[features]\ndefault = [\"a\"]\n## A\na = [\"b\"]\n## B\nb = []\n## C\nc = []\n",
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"
       "* **`b`** *(enabled by default)* \xE2\x80\x94  B\n* **`c`** \xE2\x80\x94  C\n"},
      {"cycle", "[features]\ndefault = ['a']\n## A\na = ['b']\n## B\nb = ['a']\n",
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"
       "* **`b`** *(enabled by default)* \xE2\x80\x94  B\n"},
      {"a default entry marks an optional dependency",
       "[features]\ndefault = ['serde']\n[dependencies]\n## S\nserde = { optional = true }\n",
       "* **`serde`** *(enabled by default)* \xE2\x80\x94  S\n"},
      {"every default line and every list of a key counts",
       "[features]\ndefault = ['a']\na = []\na = ['b']\ndefault = ['c']\n## B\nb = []\n## C\nc = "
       "[]\n",
       "* **`b`** *(enabled by default)* \xE2\x80\x94  B\n"
       "* **`c`** *(enabled by default)* \xE2\x80\x94  C\n"},
      {"only the features table feeds the map",
       "[features]\ndefault = ['a']\n[dependencies]\na = { features = ['b'] }\n[features]\n## B\nb "
       "= []\n",
       "* **`b`** \xE2\x80\x94  B\n"},
      {"features header is trimmed", "[ features ]\ndefault = ['a']\n## A\na = []\n",
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"},
      {"multi-line list with comment lines is one value",
       "[features]\ndefault = [\n  # note\n  \"a\", # why\n  ## not a doc\n  #! nor this\n]\n## "
       "A\na = []\n",
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"},
      {"value split at the first =", "[features]\n## A\na = [\"x=y\"]\n",
       "* **`a`** \xE2\x80\x94  A\n"},
      {"lines without = are ignored", "[features]\n## A\njunk line\na = []\n",
       "* **`a`** \xE2\x80\x94  A\n"},
      {"CRLF manifest", "[features]\r\ndefault = ['a']\r\n## A\r\na = []\r\n",
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"},
      {"Unicode white space around lines",
       "\xE3\x80\x80[features]\xC2\xA0\n\xE2\x80\x83## A\xE2\x80\xA8\na = []\n",
       "* **`a`** \xE2\x80\x94  A\n"},
      {"non-ASCII text is copied",
       "[features]\n## Gr\xC3\xBC\xC3\x9F\xE2\x80\x94 \xF0\x9F\x8E\x89\n\"\xC3\xA9\" = []\n",
       "* **`\xC3\xA9`** \xE2\x80\x94  Gr\xC3\xBC\xC3\x9F\xE2\x80\x94 \xF0\x9F\x8E\x89\n"},
  };
  for (const Case& c : cases) {
    auto result = process_toml(c.manifest, Args{});
    // An unexpected failure shows its message in place of the Markdown, so one broken row tells
    // why it broke and the rest still run.
    EXPECT_EQ(result.ok() ? result.value() : result.error(), c.expected) << c.name;
  }
}

// Quotes decide here whether `#` starts a comment and whether a bracket counts; a misread value
// would swallow the [features] header after it.
TEST(ProcessToml, ReadsLiteralStringsAndAByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  // One leading mark is skipped. With two, the second becomes part of the first line, so
  // `[features]` is no longer read as a header, no table is open, and the comment above `a` has no
  // feature to belong to.
  const std::vector<Case> cases = {
      {"# inside a literal string",
       "[package]\nkeywords = ['c#', 'ffi']\n[features]\n## A\na = []\n",
       "* **`a`** \xE2\x80\x94  A\n"},
      {"bracket inside a literal string", "[package]\nx = ['[']\n[features]\n## A\na = []\n",
       "* **`a`** \xE2\x80\x94  A\n"},
      {"apostrophe inside a basic string",
       "[package]\ndescription = \"it's [a] test\"\n[features]\n## A\na = []\n",
       "* **`a`** \xE2\x80\x94  A\n"},
      {"literal feature entries",
       "[features]\ndefault = ['a#b']\n## A\n\"a#b\" = []\n## B\nb = []\n",
       "* **`a#b`** *(enabled by default)* \xE2\x80\x94  A\n* **`b`** \xE2\x80\x94  B\n"},
      {"byte order mark before a header", bom + "[features]\ndefault = ['a']\n## A\na = []\n",
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"},
      {"byte order mark before a doc line", bom + "## A\n[dependencies.a]\noptional = true\n",
       "* **`a`** \xE2\x80\x94  A\n"},
      {"a second byte order mark is text", bom + bom + "[features]\n## A\na = []\n",
       "Comment cannot be associated with a feature: \"A\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = process_toml(c.manifest, {});
    // The last row expects a failure while the others expect Markdown, so either text is compared.
    EXPECT_EQ(result.ok() ? result.value() : result.error(), c.expected);
  }
}

// Forms cargo accepts that a reading of lines alone gets wrong: strings over
// several lines, what `default` turns on through `dep:` and `/`, `optional`
// among other keys and strings, and quoted names.
TEST(ProcessToml, ReadsManifestsAsCargoDoes) {
  // Appended after a value that is hard to read. Its feature comes out right only if the string
  // before it ended where it should: ended too late, the string takes in these lines; ended too
  // early, its inner lines are read as headers, comments or keys.
  const std::string f = "[features]\n## F\nf = []\n";
  const std::string documented_f = "* **`f`** \xE2\x80\x94  F\n";
  // A feature and a dependency may share a name and then get a bullet each, marked separately.
  // With `default = ['d/f']` and `d = ['dep:d']`, both bullets of d are marked. With `default =
  // ['dep:d']`, only the dependency is, and the list of feature d is not followed, so `extra`
  // stays unmarked. A plain `h` marks the feature alone once some list holds `dep:h`. In `d?/f`
  // the question mark means that the entry does not turn on d by itself.
  const std::vector<Case> cases = {
      // Multi-line strings.
      {"a release tool's replacements",
       "[[package.metadata.release.pre-release-replacements]]\nreplace = \"\"\"\n"
       "## [Unreleased] - ReleaseDate\n\"\"\"\n" +
           f,
       documented_f},
      {"a header inside a string switches no table",
       "[package]\ndescription = \"\"\"\n[features]\n\"\"\"\n## a\na = []\n",
       "Comment cannot be associated with a feature: \"a\""},
      {"a key inside a string is no feature",
       "[package.metadata]\nnotes = '''\n[features]\n## P\nphantom = []\n'''\n" + f, documented_f},
      {"blank and # lines belong to the string, which may close on one",
       "[package]\na = \"\"\"\n\n# Heading\"\"\"\n" + f, documented_f},
      {"an escaped quote does not close a basic string",
       "[package]\na = \"\"\"\nx \\\"\"\"\n## inside\n\"\"\"\n" + f, documented_f},
      {"a literal string has no escapes", "[package]\na = '''C:\\'''\n" + f, documented_f},
      {"up to two more quotes belong to the closing ones",
       "[package]\na = \"\"\"x\"\"\"\"\"\nb = '''y'''''\n" + f, documented_f},
      {"one-line forms", "[package]\na = \"\"\"x\"\"\"\nb = '''y'''\nc = \"\"\n" + f, documented_f},
      {"quotes inside a one-line string open nothing", "[package]\na = '\"\"\"'\nb = \"'''\"\n" + f,
       documented_f},
      {"a string open at the end", "[package]\na = \"\"\"\n## x\n",
       "Parse error while parsing value a: unbalanced source"},
      {"a string inside a dependency's table",
       "[dependencies]\n## D\nd = { version = '1', notes = \"\"\"\n, optional = true\n\"\"\" }\n",
       "Dependency d is not an optional dependency"},
      {"a line-ending backslash escapes no quote on the next line",
       "[dependencies]\n## D\nd = { notes = \"\"\"a\\\n\"\"\", optional = true }\n",
       "* **`d`** \xE2\x80\x94  D\n"},
      // What `default` turns on.
      {"dep:NAME marks NAME without following a feature of that name",
       "[features]\ndefault = ['dep:d']\nd = ['extra']\n## E\nextra = []\n"
       "[dependencies]\n## D\nd = { version = '1', optional = true }\n",
       "* **`extra`** \xE2\x80\x94  E\n* **`d`** *(enabled by default)* \xE2\x80\x94  D\n"},
      {"dep:NAME turns on the dependency, not the feature of that name",
       "[features]\ndefault = ['dep:d']\n## F\nd = ['extra']\nextra = []\n"
       "[dependencies]\n## D\nd = { version = '1', optional = true }\n",
       "* **`d`** \xE2\x80\x94  F\n* **`d`** *(enabled by default)* \xE2\x80\x94  D\n"},
      {"a plain NAME turns on the feature, not a dependency that dep: hides",
       "[features]\ndefault = ['h']\n## F\nh = ['from-h']\n## G\nfrom-h = []\nx = ['dep:h']\n"
       "[dependencies]\n## D\nh = { version = '1', optional = true }\n",
       "* **`h`** *(enabled by default)* \xE2\x80\x94  F\n"
       "* **`from-h`** *(enabled by default)* \xE2\x80\x94  G\n* **`h`** \xE2\x80\x94  D\n"},
      {"NAME/FEATURE turns on the dependency and the feature NAME",
       "[features]\ndefault = ['d/f']\n## F\nd = ['dep:d']\n"
       "[dependencies]\n## D\nd = { version = '1', optional = true }\n",
       "* **`d`** *(enabled by default)* \xE2\x80\x94  F\n"
       "* **`d`** *(enabled by default)* \xE2\x80\x94  D\n"},
      {"NAME/FEATURE marks NAME and follows its feature",
       "[features]\ndefault = ['d/f']\n## D\nd = ['dep:d', 'extra']\n## E\nextra = []\n",
       "* **`d`** *(enabled by default)* \xE2\x80\x94  D\n"
       "* **`extra`** *(enabled by default)* \xE2\x80\x94  E\n"},
      {"NAME?/FEATURE turns on nothing by itself",
       "[features]\ndefault = ['d?/f']\n[dependencies]\n## D\nd = { version = '1', optional = true "
       "}\n",
       "* **`d`** \xE2\x80\x94  D\n"},
      {"a dependency's feature through a chain",
       "[features]\ndefault = ['std']\n## S\nstd = ['crossbeam-utils/std']\n[dependencies]\n## U\n"
       "crossbeam-utils = { version = '0.8', optional = true }\n",
       "* **`std`** *(enabled by default)* \xE2\x80\x94  S\n"
       "* **`crossbeam-utils`** *(enabled by default)* \xE2\x80\x94  U\n"},
      // The lists `default` reaches, as the closure reads them again.
      {"a comment after a list on its key's line",
       "[features]\ndefault = ['a'] # a, ['b']\n## A\na = ['b'] # and b\n## B\nb = []\n",
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"
       "* **`b`** *(enabled by default)* \xE2\x80\x94  B\n"},
      {"a # inside an entry's quotes", "[features]\ndefault = ['a#b']\n## A\n'a#b' = []\n",
       "* **`a#b`** *(enabled by default)* \xE2\x80\x94  A\n"},
      {"a list over several lines, with comments",
       "[features]\ndefault = [ # the usual\n  'a', # a\n  'b',\n]\n## A\na = []\n## B\nb = []\n",
       "* **`a`** *(enabled by default)* \xE2\x80\x94  A\n"
       "* **`b`** *(enabled by default)* \xE2\x80\x94  B\n"},
      // `optional` as a key of the dependency's table.
      {"optional after a list that names it",
       "[dependencies]\n## d\nfoo = { version = \"1\", features = [\"optional-x\"], optional = "
       "true "
       "}\n",
       "* **`foo`** \xE2\x80\x94  d\n"},
      {"optional after a string that names it",
       "[dependencies]\n## d\nbar = { package = \"optional-bar\", version = \"1\", optional = true "
       "}\n",
       "* **`bar`** \xE2\x80\x94  d\n"},
      {"optional only inside a string",
       "[dependencies]\n## d\nfoo = { version = \"1\", features = [\"optional = true\"] }\n",
       "Dependency foo is not an optional dependency"},
      {"optional only in a nested table",
       "[dependencies]\n## d\nfoo = { x = { optional = true } }\n",
       "Dependency foo is not an optional dependency"},
      // Quoted names.
      {"a literal key names what is inside its quotes",
       "[features]\n'default' = ['single']\n## d\n'single' = []\n",
       "* **`single`** *(enabled by default)* \xE2\x80\x94  d\n"},
      {"a quoted header part names what is inside its quotes",
       "## d\n[dependencies.\"foo\"]\nversion = '1'\noptional = true\n## e\n"
       "[dependencies.'bar']\noptional = true\n",
       "* **`foo`** \xE2\x80\x94  d\n* **`bar`** \xE2\x80\x94  e\n"},
      {"a literal dependency key", "[dependencies]\n## d\n'bar' = { optional = true }\n",
       "* **`bar`** \xE2\x80\x94  d\n"},
      {"messages carry the name without quotes", "[dependencies]\n## d\n'foo' = '1'\n",
       "Dependency foo is not an optional dependency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = process_toml(c.manifest, {});
    // Rows that must fail stand among those that must not, so a row's expected text alone says
    // which outcome it wants.
    EXPECT_EQ(result.ok() ? result.value() : result.error(), c.expected);
  }
}

TEST(ProcessToml, FeatureLabel) {
  // The second feature is itself named like the placeholder, so a replacement that scanned its own
  // output again would show. It is not in `default`, so its bullet carries no marker.
  const std::string manifest =
      "[features]\ndefault = ['a']\n## A\na = []\n## B\n\"{feature}\" = []\n";
  // The label takes the place of the bold, quoted name only; the marker and the comment still
  // follow. In `{{feature}feature}}` the one match starts at the second brace, so for `a` the
  // result is "{" + "a" + "feature}}". The braces left around the inserted name are not matched
  // again.
  const std::vector<Case> cases = {
      {"every occurrence is replaced", "<b>{feature}</b> ({feature})",
       "* <b>a</b> (a) *(enabled by default)* \xE2\x80\x94  A\n"
       "* <b>{feature}</b> ({feature}) \xE2\x80\x94  B\n"},
      {"the inserted name is not scanned again", "{feature}{feature}",
       "* aa *(enabled by default)* \xE2\x80\x94  A\n"
       "* {feature}{feature} \xE2\x80\x94  B\n"},
      {"occurrences do not overlap", "{{feature}feature}}",
       "* {afeature}} *(enabled by default)* \xE2\x80\x94  A\n"
       "* {{feature}feature}} \xE2\x80\x94  B\n"},
      {"the bare placeholder", "{feature}",
       "* a *(enabled by default)* \xE2\x80\x94  A\n* {feature} \xE2\x80\x94  B\n"},
  };
  for (const Case& c : cases) {
    // Here the row's manifest field is the label; the manifest is the one above for each row.
    EXPECT_EQ(markdown(manifest, Args{std::string(c.manifest)}), c.expected) << c.name;
  }
}

// The cases below would take quadratic time, or a call stack as deep as the
// manifest is long, if handled naively. Each must finish in moments.

std::string chain_manifest(std::size_t length, bool default_lists_all, bool ring) {
  // Length 3 with a ring gives `default = ["f0",]`, `f0 = ["f1"]`, `f1 = ["f2"]` and `f2 =
  // ["f0"]`. Without the ring the last list is empty. With default_lists_all the first list names
  // f0, f1 and f2.
  std::string manifest = "[features]\ndefault = [";
  for (std::size_t i = 0; i < (default_lists_all ? length : 1); ++i) {
    manifest += "\"f" + std::to_string(i) + "\",";
  }
  manifest += "]\n";
  for (std::size_t i = 0; i < length; ++i) {
    // The last feature wraps round to f0; this value is used only when a ring is asked for.
    const std::size_t next = i + 1 < length ? i + 1 : 0;
    // The bare `##` documents the feature without a description, so each one gives exactly one
    // line of output and lines can be counted.
    manifest += "##\nf" + std::to_string(i) + " = [";
    if (i + 1 < length || ring) manifest += "\"f" + std::to_string(next) + "\"";
    manifest += "]\n";
  }
  return manifest;
}

// Counts matches that do not overlap. The needle must not be empty: the search moves on by its
// length, so an empty one would find the same place for ever.
std::size_t count(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

TEST(ProcessTomlScale, LongDefaultChainsAndCycles) {
  constexpr std::size_t kLength = 100'000;
  // The shapes stress different things: a chain from its head can be followed one link at a time
  // only, naming every link puts all of them in the first list, and a ring ends only if names
  // already reached are not followed again.
  const struct {
    const char* name;
    bool default_lists_all;
    bool ring;
  } shapes[] = {
      {"chain from its head", false, false},
      {"chain with every link named by default", true, false},
      {"ring", false, true},
      {"ring with every link named by default", true, true},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string out = markdown(chain_manifest(kLength, shape.default_lists_all, shape.ring));
    // One line for each feature and none for `default`, which has no comment of its own.
    EXPECT_EQ(count(out, "\n"), kLength);
    // The newline is part of the needle, so a marker counts only at the end of a line. Together
    // with the count above, this means that every line is marked.
    EXPECT_EQ(count(out, " *(enabled by default)*\n"), kLength);
    // The name is the last index for kLength, so the two must change together. The leading newline
    // makes this a whole line and not the tail of a longer one.
    const std::string last = "\n* **`f99999`** *(enabled by default)*\n";
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
  }
}

TEST(ProcessTomlScale, ManyListsOverSeveralLinesReachTheirEntries) {
  // The default set reaches two lists of thousands of entries with more than
  // a dozen short lists between them, all over several lines and each naming
  // a documented feature at its end: every entry must be read intact however
  // the lists are batched and their joined texts reused.
  constexpr std::size_t kShort = 15;
  // `long_list("first", "x")` gives x0 to x4999, one to a line, and then "t-first". The x names
  // are no features of the manifest, so they must be passed over, and only the final entry,
  // reached after all of them, shows in the output.
  const auto long_list = [](const std::string& key, const std::string& prefix) {
    std::string list = key + " = [\n";
    for (std::size_t i = 0; i < 5'000; ++i) list += "\"" + prefix + std::to_string(i) + "\",\n";
    return list + "\"t-" + key + "\"]\n";
  };
  // The entries run first, k0 to k14, second, which puts the short lists between the two long
  // ones.
  std::string manifest = "[features]\ndefault = [\n\"first\",\n";
  for (std::size_t i = 0; i < kShort; ++i) manifest += "  \"k" + std::to_string(i) + "\", # k\n";
  manifest += "\"second\"]\n" + long_list("first", "x") + long_list("second", "y");
  // These names are in the order in which the loop below defines them, and the output follows that
  // order, not the order in which the lists are reached.
  std::vector<std::string> reached = {"t-first", "t-second"};
  for (std::size_t i = 0; i < kShort; ++i) {
    // The k features have no comment, so they get no bullet; they show only through the t names
    // they turn on.
    manifest += "k" + std::to_string(i) + " = [\n  \"t" + std::to_string(i) + "\",\n]\n";
    reached.push_back("t" + std::to_string(i));
  }
  std::string expected;
  // Manifest and expected text grow in the same loop, so the two can't fall out of step.
  for (const std::string& name : reached) {
    manifest += "## T\n" + name + " = []\n";
    expected += "* **`" + name + "`** *(enabled by default)* \xE2\x80\x94  T\n";
  }
  // No list names this one, so it must stay unmarked. Without it, an output that marked every
  // feature would pass as well.
  manifest += "## T\nt-none = []\n";
  expected += "* **`t-none`** \xE2\x80\x94  T\n";
  EXPECT_EQ(markdown(manifest), expected);
}

// Free text and one comment of 200,000 lines each; joining them by copying the text so far for
// every line would cost quadratic time.
TEST(ProcessTomlScale, LongCommentsAndFreeText) {
  constexpr std::size_t kLines = 200'000;
  std::string manifest = "[features]\n";
  std::string expected;
  for (std::size_t i = 0; i < kLines; ++i) manifest += "#! t\n";
  // The comment lines directly follow the free text. That order is allowed, while a `#!` line
  // after a pending `##` is a failure.
  for (std::size_t i = 0; i < kLines; ++i) manifest += "## c\n";
  manifest += "a = []\n";
  for (std::size_t i = 0; i < kLines; ++i) expected += " t\n";
  // The first line of the comment stands on the bullet's own line, so the loop below starts at 1
  // and adds the other 199,999.
  expected += "* **`a`** \xE2\x80\x94  c";
  // Each further line is a newline, one space of indent, and the line's own text " c", which makes
  // two spaces before the c.
  for (std::size_t i = 1; i < kLines; ++i) expected += "\n  c";
  expected += "\n";
  EXPECT_EQ(markdown(manifest), expected);
}

// About 20 MB of output from small input: 2,000 bullets with 2,000 replacements each.
TEST(ProcessTomlScale, LabelWithManyPlaceholders) {
  constexpr std::size_t kFeatures = 2'000;
  constexpr std::size_t kPlaceholders = 2'000;
  std::string manifest = "[features]\n";
  // The same key is repeated, and each documented occurrence gives a bullet of its own. The bare
  // `##` and the absence of a `default` list keep separator and marker out, so a bullet is just
  // the label.
  for (std::size_t i = 0; i < kFeatures; ++i) manifest += "##\nfeat = []\n";
  std::string label;
  for (std::size_t i = 0; i < kPlaceholders; ++i) label += "{feature}|";
  const std::string out = markdown(manifest, Args{label});
  // Each bullet is "* " (2), then "feat|" (5) for each placeholder, then a newline (1): 2 + 10,000
  // + 1 = 10,003 characters, and 20,006,000 for all 2,000.
  EXPECT_EQ(out.size(), kFeatures * (2 + kPlaceholders * 5 + 1));
  // Twelve characters are the "* " and the first two replacements, which shows what the size alone
  // can't: that the name itself was put in.
  EXPECT_EQ(out.substr(0, 12), "* feat|feat|");
}

}  // namespace
}  // namespace quillmark

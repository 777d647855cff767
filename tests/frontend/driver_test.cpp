// The macro from end to end without the compiler: argument tokens,
// environment, manifest, and what it expands to.
#include "driver.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "os_error_text.hpp"
#include "read_file.hpp"
#include "temp_dir.hpp"
#include "testing/lexer.hpp"
#include "text_file.hpp"

namespace quillmark {
namespace {

using test::comparable;
using test::TempDir;
using test::TestTokens;

const std::string kWorkedExample = QUILLMARK_WORKED_EXAMPLE;

/// The Markdown the worked example must give, kept beside its manifest.
std::string worked_example_markdown() {
  // An unreadable file gives an empty string, which then fails the comparison with a non-empty
  // expansion.
  return test::read_file(kWorkedExample + "/expected.md").value_or("");
}

/// An environment that holds CARGO_MANIFEST_DIR alone, set to `value`.
struct manifest_dir {
  explicit manifest_dir(std::optional<std::string> set_to) : value(std::move(set_to)) {}

  std::optional<std::string> value;

  // The lambda captures nothing and gets this object back through the context pointer, so the
  // Environment refers to the manifest_dir instead of owning the value. A temporary passed
  // straight into a call lives until that call is done; an Environment kept longer would dangle.
  operator Environment() const {  // NOLINT: used in place of an Environment
    return {[](const void* context, std::string_view name) -> std::optional<std::string> {
              // Any other name reads as unset, so the tests see one variable whatever the real
              // environment holds.
              if (name != "CARGO_MANIFEST_DIR") return std::nullopt;
              return static_cast<const manifest_dir*>(context)->value;
            },
            this};
  }
};

/// The value of the one string literal an expansion holds.
std::string documentation(const Expansion& expansion) {
  // ASSERT_EQ needs a function that returns void, so the check is an EXPECT_EQ and a wrong kind
  // yields a placeholder that matches no expected text.
  EXPECT_EQ(expansion.kind, Expansion::Kind::Literal) << expansion.text;
  return expansion.kind == Expansion::Kind::Literal ? expansion.text : "<not a literal>";
}

/// The expansion of `quillmark!(<arguments>)`.
Expansion expand(const char* arguments, const Environment& environment) {
  // The tokens last only until the return. A test that wants to show the anchor as a caret
  // therefore keeps a TestTokens of its own.
  const TestTokens input(arguments);
  return quillmark(input.tokens(), environment);
}

TEST(Quillmark, ExpandsToTheMarkdownOfTheManifest) {
  EXPECT_EQ(documentation(expand("", manifest_dir(kWorkedExample))), worked_example_markdown());
}

TEST(Quillmark, PassesTheLabelToTheEngine) {
  TempDir dir;
  dir.write("Cargo.toml", "[features]\n## Fast mode\nfast = []\n");
  const Expansion expansion = expand(
      R"(feature_label = r#"<span id="{feature}">{feature}</span>"#)", manifest_dir(dir.path()));
  EXPECT_EQ(documentation(expansion), "* <span id=\"fast\">fast</span> \xE2\x80\x94  Fast mode\n");
}

// Without a label the feature name is set in bold code. The description can only come from the
// .orig, as Cargo.toml here has no doc comment.
TEST(Quillmark, DocumentsTheOriginalManifestOfAPublishedCrate) {
  TempDir dir;
  dir.write("Cargo.toml", "[features]\nfast = []\n");
  dir.write("Cargo.toml.orig", "[features]\n## Fast mode\nfast = []\n");
  EXPECT_EQ(documentation(expand("", manifest_dir(dir.path()))),
            "* **`fast`** \xE2\x80\x94  Fast mode\n");
}

TEST(Quillmark, ReportsMalformedArgumentsBeforeLookingForTheManifest) {
  // Both faults are present: a colon in place of the = and no CARGO_MANIFEST_DIR. The argument
  // error has to win, with its anchor at the colon in column 13.
  const TestTokens input(R"(feature_label: "{feature}")");
  const Expansion expansion = quillmark(input.tokens(), manifest_dir(std::nullopt));
  ASSERT_EQ(expansion.kind, Expansion::Kind::ArgumentError);
  EXPECT_EQ(expansion.text, "expected `=`");
  EXPECT_EQ(input.caret(expansion.anchor), "             ^");
}

TEST(Quillmark, SaysWhenTheManifestDirectoryIsUnsetOrNotUnicode) {
  const struct {
    std::optional<std::string> value;
    const char* message;
  } cases[] = {
      {std::nullopt,
       "CARGO_MANIFEST_DIR is not set: cargo sets it to the crate's folder, where quillmark! "
       "reads Cargo.toml"},
#ifdef _WIN32
      // The environment is UTF-16 there, held in WTF-8: an unpaired surrogate.
      {std::string("C:\\crates\\caf\xED\xA0\x80"),
       R"(CARGO_MANIFEST_DIR is not valid Unicode ("C:\\crates\\caf\u{d800}"): cargo sets it to the crate's folder, where quillmark! reads Cargo.toml)"},
#else
      {std::string("/crates/caf\xE9"),
       R"(CARGO_MANIFEST_DIR is not valid Unicode ("/crates/caf\xE9"): cargo sets it to the crate's folder, where quillmark! reads Cargo.toml)"},
#endif
  };
  for (const auto& c : cases) {
    const Expansion expansion = expand("", manifest_dir(c.value));
    EXPECT_EQ(expansion.kind, Expansion::Kind::Error);
    EXPECT_EQ(expansion.text, c.message);
    EXPECT_FALSE(expansion.anchor.has_value());
  }
}

TEST(Quillmark, TurnsManifestFailuresIntoCompileErrors) {
  const struct {
    const char* name;
    const char* toml;  ///< nullptr: no Cargo.toml
    const char* error;
    const char* details;  ///< what follows the path, where the failure lies
  } cases[] = {
#ifdef _WIN32
      {"missing manifest", nullptr,
       R"(Can't open Cargo.toml: Os { code: 2, kind: NotFound, message: "The system cannot find the file specified." })",
       ""},
#else
      {"missing manifest", nullptr,
       R"(Can't open Cargo.toml: Os { code: 2, kind: NotFound, message: "No such file or directory" })",
       ""},
#endif
      {"manifest not UTF-8", "## caf\xE9\nx = []\n",
       R"(Can't open Cargo.toml: Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })",
       ":1:7\n  = help: the file must be UTF-8, as cargo reads it; save it in that encoding"},
      {"engine failure", "[package]\n## x\nname = \"demo\"\n",
       R"(Comment cannot be associated with a feature: "x")",
       ":3:1\n  |\n3 | name = \"demo\"\n  | ^\n  |\n  = help: `name` is neither a feature nor a "
       "dependency: start the comment's lines with `#` instead of `##`"},
      {"nothing documented", "[package]\nname = \"demo\"\n", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.toml != nullptr) dir.write("Cargo.toml", c.toml);
    const Expansion expansion = expand("", manifest_dir(dir.path()));
    if (c.error == nullptr) {
      EXPECT_EQ(documentation(expansion), "*No documented features in Cargo.toml*");
      continue;
    }
    ASSERT_EQ(expansion.kind, Expansion::Kind::Error) << c.name;
    // The message, then the lines that rustc indents under it: the manifest
    // named by its path, absolute outside the current folder.
    const std::string manifest = join_path(dir.path(), "Cargo.toml");
    EXPECT_EQ(comparable(expansion.text),
              comparable(std::string(c.error) + "\n --> " + manifest + c.details))
        << c.name;
    EXPECT_FALSE(expansion.anchor.has_value()) << c.name;
  }
}

TEST(Quillmark, RegisteredEntryReadsTheProcessEnvironment) {
  // ctest runs this with CARGO_MANIFEST_DIR naming the worked example.
  const std::optional<std::string> directory = process_environment()("CARGO_MANIFEST_DIR");
  // An unset variable also differs from the path, since an empty optional equals no string, so a
  // run outside ctest is normally skipped rather than failed.
  if (directory != kWorkedExample) GTEST_SKIP() << "CARGO_MANIFEST_DIR is not the fixture crate";
  EXPECT_EQ(documentation(quillmark(Tokens{})), worked_example_markdown());
}

}  // namespace
}  // namespace quillmark

// Real manifests: each is documented or refused with one of the engine's
// messages, and those whose outcome was worked out by hand give exactly that.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quillmark/engine.hpp"
#include "read_file.hpp"

namespace quillmark {
namespace {

namespace fs = std::filesystem;
using test::read_file;

// The folder comes from a macro that the build has to define as a string literal.
const fs::path kFixtures = QUILLMARK_FIXTURES_DIR;

// Looks at the corpus folder itself, not at folders below it. The list is sorted because
// directory_iterator gives entries in no particular order, and failures should come in the same
// order on every machine.
std::vector<fs::path> corpus_files() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kFixtures / "corpus")) {
    if (entry.path().extension() == ".toml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Fixed messages are compared whole. Those that quote part of the manifest are matched by the
// fixed text around the quote, so ``Not a feature: `[lints.rust]` `` passes by its start and its
// closing backquote. A new or reworded engine message has to be added here.
bool is_known_failure(std::string_view message) {
  const auto starts = [&](std::string_view prefix) {
    return message.substr(0, prefix.size()) == prefix;
  };
  const auto ends = [&](std::string_view suffix) {
    // The size is tested first because the subtraction is unsigned and would wrap for a message
    // shorter than the suffix.
    return message.size() >= suffix.size() &&
           message.substr(message.size() - suffix.size()) == suffix;
  };
  return message == "Cannot mix ## and #! comments between features." ||
         message == "Found comment not associated with a feature" ||
         starts("Parse error while parsing line: [") ||
         (starts("Not a feature: `[") && ends("`")) ||
         (starts("Parse error while parsing value ") && ends(": unbalanced source")) ||
         starts("Parse error while parsing dependency ") ||
         (starts("Dependency ") && ends(" is not an optional dependency")) ||
         (starts("Comment cannot be associated with a feature: \"") && ends("\""));
}

TEST(Corpus, EveryManifestIsDocumentedOrRefusedWithAKnownMessage) {
  const auto files = corpus_files();
  // Without a lower bound, an empty corpus folder would let the loop below pass with nothing
  // tested.
  ASSERT_GE(files.size(), 30u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto text = read_file(file);
    ASSERT_TRUE(text);
    EXPECT_TRUE(has_doc_comments(*text));
    // Each manifest goes through with the default arguments and with a custom feature label, since
    // the outcome must be acceptable under both.
    for (const Args& args : {Args{}, Args{std::string("<{feature}>")}}) {
      const auto result = process_toml(*text, args);
      if (result.ok()) {
        EXPECT_FALSE(result.value().empty());
        EXPECT_EQ(result.value().back(), '\n');
      } else {
        EXPECT_TRUE(is_known_failure(result.error())) << result.error();
      }
    }
  }
}

// Works from the expected files to the manifests, so a manifest without a worked-out outcome is
// left to the test above.
TEST(Corpus, HandCheckedOutcomes) {
  std::size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(kFixtures / "corpus-expected")) {
    const fs::path& expected_file = entry.path();
    const bool is_error = expected_file.extension() == ".err";
    if (!is_error && expected_file.extension() != ".md") continue;
    SCOPED_TRACE(expected_file.filename().string());
    // stem() drops the last extension alone, so `x.toml.md` and `x.toml.err` both lead to
    // `corpus/x.toml`.
    const auto manifest = read_file(kFixtures / "corpus" / expected_file.stem());
    const auto expected = read_file(expected_file);
    ASSERT_TRUE(manifest && expected);
    const auto result = process_toml(*manifest, Args{});
    if (is_error) {
      ASSERT_FALSE(result.ok()) << result.value();
      // The .err file holds the message and a final line feed.
      EXPECT_EQ(result.error() + "\n", *expected);
    } else {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(result.value(), *expected);
    }
    // Reached by files that were compared, not by those passed over for their extension, so the
    // bound below cannot be met by stray files.
    ++checked;
  }
  EXPECT_GE(checked, 3u);
}

}  // namespace
}  // namespace quillmark

// The fixture crates of tests/crates through the engine: the Cargo.toml of
// each gives the Markdown of its expected.md, or fails as its expected.err
// says: the message, then its places and help as failure_details() writes
// them. A crate with a Cargo.toml.orig is about which of
// the two files the macro reads, a choice made before the engine runs; it is
// left to the harnesses that are given the crate's folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "quillmark/diagnostic.hpp"
#include "quillmark/engine.hpp"
#include "read_file.hpp"

namespace quillmark {
namespace {

namespace fs = std::filesystem;
using test::read_file;

const fs::path kCrates = QUILLMARK_CRATES_DIR;

/// The failure an expected.err holds: the file, less a final line feed.
std::string failure_of(std::string file) {
  if (!file.empty() && file.back() == '\n') file.pop_back();
  return file;
}

void check_crate(const fs::path& crate) {
  const auto manifest = read_file(crate / "Cargo.toml");
  const auto markdown = read_file(crate / "expected.md");
  const auto message = read_file(crate / "expected.err");
  ASSERT_TRUE(manifest) << "a fixture crate needs a Cargo.toml";
  ASSERT_NE(markdown.has_value(), message.has_value())
      << "a fixture crate needs exactly one of expected.md and expected.err";
  if (fs::exists(crate / "Cargo.toml.orig")) return;

  const auto result = process_toml(*manifest, Args{});
  if (markdown) {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), *markdown);
  } else {
    ASSERT_FALSE(result.ok()) << result.value();
    std::string failure =
        result.error() + "\n" + failure_details(result.failure(), "Cargo.toml", *manifest);
    failure.pop_back();
    EXPECT_EQ(failure, failure_of(*message));
  }
}

TEST(FixtureCrates, GiveTheirExpectedMarkdownOrMessage) {
  std::vector<fs::path> crates;
  for (const auto& entry : fs::directory_iterator(kCrates)) {
    if (entry.is_directory()) crates.push_back(entry.path());
  }
  std::sort(crates.begin(), crates.end());
  ASSERT_FALSE(crates.empty()) << kCrates;
  for (const fs::path& crate : crates) {
    SCOPED_TRACE(crate.filename().string());
    check_crate(crate);
  }
}

}  // namespace
}  // namespace quillmark

/*
 * Checks how a PendingComment collects doc lines and gives their description back. The tests feed
 * it trimmed lines of a manifest through gather, then turn described() into text and compare that
 * with what is expected.
 */
#include "doc_comments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines.hpp"

namespace quillmark::engine {
namespace {

/// The pending comment after the `##` doc lines of `manifest`, as the
/// generator adds them; the other lines are passed over.
PendingComment gather(std::string_view manifest) {
  PendingComment comment;
  TrimmedLines lines(manifest);
  while (const auto line = lines.next()) {
    // Bare "##" lines pass this check, while "##x" and "###" are turned away by what follows the
    // first two signs.
    if (starts_with(*line, "##") && is_doc_rest(line->substr(2))) comment.add(*line);
  }
  return comment;
}

struct Case {
  const char* name;
  std::string manifest;
  std::string description;  // " {rest}" lines joined by line feeds
};

TEST(PendingComment, KeepsTheStretchItsDescriptionIsReadBackFrom) {
  const std::vector<Case> cases = {
      {"one line", "## a\n", "  a"},
      {"bare lines inside stay, trailing ones go", "## a\n##\n##  b\n##\n##\n", "  a\n \n   b"},
      {"only bare lines", "##\n##\n", ""},
      {"lines passed over in between", "## a\n##x\n###\n#!y\n\n# plain\njunk line\n  ## b \n",
       "  a\n  b"},
      {"CRLF, tabs and Unicode spaces", "\t## a \r\n\xE3\x80\x80## b\xC2\xA0\r\n", "  a\n  b"},
      {"non-ASCII text at the end", "## \xC3\xA9\n## \xE2\x80\x94\n", "  \xC3\xA9\n  \xE2\x80\x94"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PendingComment comment = gather(c.manifest);
    // Holds for bare lines alone too: their description is empty, but the comment is not.
    EXPECT_FALSE(comment.empty());
    EXPECT_EQ(description_text(comment.described()), c.description);
    // The size is in bytes and counts the joining line feeds; the non-ASCII row comes to 10.
    EXPECT_EQ(comment.described_size(), c.description.size());
  }
}

TEST(PendingComment, ClearStartsAnew) {
  const std::string manifest = "## a\n## b\n";
  PendingComment comment = gather(manifest);
  comment.clear();
  EXPECT_TRUE(comment.empty());
  EXPECT_EQ(comment.described(), "");
  EXPECT_EQ(comment.described_size(), 0u);
  // The first line takes five bytes with its line feed, so this is "## b" without its own.
  comment.add(std::string_view(manifest).substr(5, 4));
  EXPECT_EQ(description_text(comment.described()), "  b");
}

}  // namespace
}  // namespace quillmark::engine

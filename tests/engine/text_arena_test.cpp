/*
 * Checks that the views the arena returns still read correctly after thousands of later texts have
 * been stored.
 */
#include "text_arena.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::engine {
namespace {

TEST(TextArena, CopiesStayInPlaceWhileMoreAreKept) {
  // Small texts that fill many blocks, and texts larger than a block.
  TextArena arena;
  std::vector<std::string> originals;
  std::vector<std::string_view> copies;
  for (std::size_t i = 0; i < 20'000; ++i) {
    std::string text = std::to_string(i) + ",";
    // At i = 0, 5,000, 10,000 and 15,000 the text is 200,000 copies of a, b, c or d, so large
    // texts fall between small ones.
    if (i % 5'000 == 0) text = std::string(200'000, static_cast<char>('a' + i / 5'000));
    copies.push_back(arena.keep(text));
    originals.push_back(std::move(text));
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    ASSERT_EQ(copies[i], originals[i]) << i;
    ASSERT_NE(copies[i].data(), originals[i].data());
  }
  EXPECT_EQ(arena.keep(""), "");
}

}  // namespace
}  // namespace quillmark::engine

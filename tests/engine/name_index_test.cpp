#include "name_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::engine {
namespace {

std::vector<std::string_view> views(const std::vector<std::string>& texts) {
  return std::vector<std::string_view>(texts.begin(), texts.end());
}

TEST(NameIndex, EveryNameStandsAtItsFirstPlace) {
  const std::vector<std::string> texts = {"a", "b", "a", "", "b", ""};
  const auto names = views(texts);
  const auto hashed = hash_names(names);
  NameIndex index(names, hashed);
  EXPECT_EQ(index.find("a"), NameIndex::npos);  // nothing added yet
  const std::vector<std::size_t> first = {0, 1, 0, 3, 1, 3};
  for (std::size_t place = 0; place < names.size(); ++place) {
    EXPECT_EQ(index.add(place), first[place]) << place;
  }
  EXPECT_EQ(index.find("b"), 1u);
  EXPECT_EQ(index.find(""), 3u);
  EXPECT_EQ(index.find("c"), NameIndex::npos);
  const std::vector<std::string_view> none;
  const std::vector<std::uint64_t> no_hashes;
  EXPECT_EQ(NameIndex(none, no_hashes).find(""), NameIndex::npos);
}

TEST(NameIndex, TellsApartNamesThatShareBytes) {
  // Prefixes, lengths of all sizes, names that
  // differ in one byte, and the same texts again at later places.
  std::vector<std::string> texts;
  const std::string base = "abcdefghijklmnopq";
  for (std::size_t length = 0; length <= base.size(); ++length) {
    texts.push_back(base.substr(0, length));
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = base.substr(0, length);
      changed[at] = '\x80';
      texts.push_back(changed);
    }
  }
  texts.push_back(std::string("a\0b", 3));
  texts.push_back(std::string("a\0c", 3));
  const std::size_t distinct = texts.size();
  for (std::size_t i = 0; i < distinct; ++i) texts.push_back(texts[i]);  // copies elsewhere
  const auto names = views(texts);
  const auto hashed = hash_names(names);
  NameIndex index(names, hashed);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(index.add(i), i % distinct) << i;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(index.find(texts[i]), i % distinct) << i;
    EXPECT_EQ(index.find(i), i % distinct) << i;
  }
}

}  // namespace
}  // namespace quillmark::engine

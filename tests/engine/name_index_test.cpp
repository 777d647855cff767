/*
 * Tests an index that maps a name to the first place where it was added. Names lays the strings
 * end to end in one text and derives the spans and hashes that the index is built from. Places are
 * then added one by one, and lookups are made by text, by place, or with a predicate that rules
 * places out.
 */
#include "name_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::engine {
namespace {

/// Names as the index takes them: spans of one text, here the names one
/// after the other.
struct Names {
  explicit Names(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      // The span is taken before the name is appended, so the current size of text is where the
      // name will start: a, b, a get offsets 0, 1, 2.
      spans.push_back(
          {static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(name.size())});
      text += name;
    }
    hashes = hash_names(text, spans);
  }

  std::string text;
  std::vector<TextSpan> spans;
  std::vector<std::uint64_t> hashes;
};

TEST(NameIndex, EveryNameStandsAtItsFirstPlace) {
  const Names names({"a", "b", "a", "", "b", ""});
  NameIndex index(names.text, names.spans, names.hashes);
  EXPECT_EQ(index.find("a"), NameIndex::npos);  // nothing added yet
  const std::vector<std::size_t> first = {0, 1, 0, 3, 1, 3};
  for (std::size_t place = 0; place < first.size(); ++place) {
    EXPECT_EQ(index.add(place), first[place]) << place;
  }
  EXPECT_EQ(index.find("b"), 1u);
  EXPECT_EQ(index.find(""), 3u);
  EXPECT_EQ(index.find("c"), NameIndex::npos);
  const Names none({});
  EXPECT_EQ(NameIndex(none.text, none.spans, none.hashes).find(""), NameIndex::npos);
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
  // The explicit length keeps the zero byte and what follows it; without it both strings would be
  // just a.
  texts.push_back(std::string("a\0b", 3));
  texts.push_back(std::string("a\0c", 3));
  const std::size_t distinct = texts.size();
  for (std::size_t i = 0; i < distinct; ++i) texts.push_back(texts[i]);  // copies elsewhere
  const Names names(texts);
  NameIndex index(names.text, names.spans, names.hashes);
  // The second half repeats the first in the same order, so a copy at place i must lead back to i
  // - distinct.
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(index.add(i), i % distinct) << i;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(index.find(texts[i]), i % distinct) << i;
    EXPECT_EQ(index.find(i), i % distinct) << i;
  }
}

TEST(NameIndex, PassesOverSettledPlacesWithoutFindingThem) {
  const Names names({"alpha", "beta", "alpha"});
  NameIndex index(names.text, names.spans, names.hashes);
  for (std::size_t place = 0; place < 3; ++place) index.add(place);
  const auto none = [](std::size_t) { return false; };
  const auto first_settled = [](std::size_t place) { return place == 0; };
  EXPECT_EQ(index.find_unsettled("alpha", none), 0u);
  EXPECT_EQ(index.find_unsettled("beta", none), 1u);
  EXPECT_EQ(index.find_unsettled("gamma", none), NameIndex::npos);
  // The third name is alpha too, and the predicate does not rule out place 2, yet nothing is
  // found: a repeated name is known by its first place alone.
  EXPECT_EQ(index.find_unsettled("alpha", first_settled), NameIndex::npos);
  EXPECT_EQ(index.find_unsettled("beta", first_settled), 1u);
}

}  // namespace
}  // namespace quillmark::engine

#include "feature_map.hpp"

#include <limits>

#include "lines.hpp"
#include "prefetch.hpp"

namespace quillmark::engine {

void FeatureMap::read_entries(ValueSource list, std::string& scratch, TextArena& joined,
                              std::vector<std::string_view>& entries) const {
  ManifestLines lines(manifest_.substr(list.next_lines));
  const auto value = get_balanced(list.first, lines, scratch);
  // The list was read the same way before and found to be a bracketed list.
  if (!value) return;
  const bool one_line = lines.offset() == 0;
  auto deps = parse_feature_deps(one_line ? value.value() : joined.keep(value.value()), {});
  if (!deps) return;
  while (const auto entry = deps.value().next()) entries.push_back(*entry);
}

std::vector<bool> FeatureMap::default_closure(const NameIndex& index, std::size_t names) const {
  // The lists of each key, as chains through `next_list`, newest first: the
  // order of the walk does not matter, only the set it leaves does.
  constexpr std::size_t kNoList = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> first_list(names, kNoList);
  std::vector<std::size_t> next_list(lists_.size());
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    const std::size_t key = index.first_place(lists_[i].key);
    next_list[i] = first_list[key];
    first_list[key] = i;
  }

  // Round by round, breadth first, with no call stack as deep as a chain of
  // features: the entries of the lists of the names reached in one round are
  // looked up together, and the names among them not reached before make the
  // next round.
  std::vector<bool> reached(names, false);
  std::string scratch;
  TextArena joined;
  std::vector<std::string_view> entries;
  std::vector<std::size_t> places;
  std::vector<ValueSource> round;
  for (const ValueSource& list : defaults_) read_entries(list, scratch, joined, entries);
  while (!entries.empty()) {
    index.find_all(entries, places);
    round.clear();
    for (const std::size_t place : places) {
      if (place == NameIndex::kNone || reached[place]) continue;
      reached[place] = true;
      for (std::size_t list = first_list[place]; list != kNoList; list = next_list[list]) {
        round.push_back(lists_[list].source);
      }
    }
    entries.clear();
    constexpr std::size_t kAhead = 8;  // lists whose text is fetched before it is read
    for (std::size_t i = 0; i < round.size(); ++i) {
      if (i + kAhead < round.size()) prefetch(round[i + kAhead].first.data());
      read_entries(round[i], scratch, joined, entries);
    }
  }
  return reached;
}

}  // namespace quillmark::engine

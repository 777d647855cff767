#include "feature_map.hpp"

#include <limits>

#include "lines.hpp"
#include "prefetch.hpp"

namespace quillmark::engine {

std::vector<bool> FeatureMap::default_closure(const NameIndex& index, std::size_t names,
                                              std::string& joined) const {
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
  // features: the lists of the names reached in one round are read, and the
  // names among their entries not reached before make the next round.
  // Entries are looked up in batches, so that the lookups overlap. Those of a
  // list joined from several lines are views into one of a ring of buffers,
  // the first of them `joined`; the buffers the batch points into are the
  // last `buffers_in_batch` before `next_buffer`, and the batch is looked up
  // before one of them is read into again.
  constexpr std::size_t kBatch = 4096;
  constexpr std::size_t kJoinedBuffers = 16;
  std::vector<bool> reached(names, false);
  std::vector<std::size_t> frontier;
  std::vector<std::size_t> next_frontier;
  std::vector<std::string_view> batch;
  std::vector<std::size_t> places;
  std::vector<ValueSource> round;
  std::vector<std::string> buffers(kJoinedBuffers);
  buffers.front().swap(joined);
  std::size_t next_buffer = 0;
  std::size_t buffers_in_batch = 0;
  const auto look_up = [&] {
    index.find_all(batch, places);
    for (const std::size_t place : places) {
      if (place == NameIndex::kNone || reached[place]) continue;
      reached[place] = true;
      next_frontier.push_back(place);
    }
    batch.clear();
    buffers_in_batch = 0;
  };
  const auto read = [&](ValueSource list) {
    if (buffers_in_batch == kJoinedBuffers) look_up();
    ManifestLines lines(manifest_.substr(list.next_lines));
    // The list was read the same way before and found to be a bracketed list.
    const auto value = get_balanced(list.first, lines, buffers[next_buffer]);
    if (!value) return;
    const bool in_buffer = lines.offset() != 0;
    if (in_buffer) {
      next_buffer = (next_buffer + 1) % kJoinedBuffers;
      ++buffers_in_batch;
    }
    auto entries = parse_feature_deps(value.value(), {});
    if (!entries) return;
    while (const auto entry = entries.value().next()) {
      batch.push_back(*entry);
      if (batch.size() < kBatch) continue;
      look_up();
      if (in_buffer) buffers_in_batch = 1;  // the rest of this list is still to come
    }
  };

  for (const ValueSource& list : defaults_) read(list);
  look_up();
  while (!next_frontier.empty()) {
    frontier.swap(next_frontier);
    next_frontier.clear();
    round.clear();
    for (const std::size_t place : frontier) {
      for (std::size_t list = first_list[place]; list != kNoList; list = next_list[list]) {
        round.push_back(lists_[list].source);
      }
    }
    constexpr std::size_t kAhead = 8;  // lists whose text is fetched before it is read
    for (std::size_t i = 0; i < round.size(); ++i) {
      if (i + kAhead < round.size()) prefetch(round[i + kAhead].first.data());
      read(round[i]);
    }
    look_up();
  }
  buffers.front().swap(joined);
  return reached;
}

}  // namespace quillmark::engine

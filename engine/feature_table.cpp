#include "feature_table.hpp"

#include <optional>

#include "lines.hpp"

namespace quillmark::engine {
namespace {

/// What an entry of a feature's list turns on, as cargo reads it: the name
/// it marks, and whether the lists of the feature of that name are followed.
struct Enabled {
  std::string_view name;
  bool follow;
};

/// `dep:NAME` turns on the optional dependency NAME only; `NAME/FEATURE`
/// turns on NAME as a plain `NAME` would; `NAME?/FEATURE` turns on nothing
/// by itself (only a feature of a dependency that something else turns on).
std::optional<Enabled> enabled_by(std::string_view entry) {
  if (starts_with(entry, "dep:")) return Enabled{entry.substr(4), false};
  const std::string_view name = entry.substr(0, entry.find('/'));
  if (name.size() < entry.size() && ends_with(name, "?")) return std::nullopt;
  return Enabled{name, true};
}

}  // namespace

std::size_t FeatureTable::add_list(std::size_t key) {
  lists_.push_back({key, entries_.size(), entries_.size()});
  return lists_.size() - 1;
}

void FeatureTable::add_entry(std::string_view entry, bool of_default) {
  if (of_default) {
    default_entries_.emplace_back(entry);
    return;
  }
  entries_.emplace_back(entry);
  lists_.back().end = entries_.size();
}

std::vector<std::string> FeatureTable::entries_of(std::size_t list) const {
  const List& found = lists_[list];
  return std::vector<std::string>(entries_.begin() + static_cast<std::ptrdiff_t>(found.begin),
                                  entries_.begin() + static_cast<std::ptrdiff_t>(found.end));
}

std::vector<bool> FeatureTable::default_closure(const NameIndex& index) const {
  const std::size_t names = index.size();
  // The lists of each key (at its first place), as chains through `next`.
  constexpr std::size_t kNoList = static_cast<std::size_t>(-1);
  std::vector<std::size_t> first(names, kNoList);
  std::vector<std::size_t> next(lists_.size(), kNoList);
  for (std::size_t list = lists_.size(); list-- > 0;) {
    const std::size_t key = index.first_place(lists_[list].key);
    next[list] = first[key];
    first[key] = list;
  }

  // A walk with an explicit stack: each name's lists are read at most once,
  // however long the chains or whatever their cycles.
  std::vector<bool> reached(names, false);
  std::vector<bool> followed(names, false);
  std::vector<std::size_t> stack;
  const auto reach = [&](std::string_view entry) {
    const auto enabled = enabled_by(entry);
    if (!enabled) return;
    const auto place = index.find(enabled->name);
    if (!place) return;  // an entry that is no name leads nowhere
    reached[*place] = true;
    if (!enabled->follow || followed[*place]) return;
    followed[*place] = true;
    stack.push_back(*place);
  };
  for (const std::string& entry : default_entries_) reach(entry);
  while (!stack.empty()) {
    const std::size_t key = stack.back();
    stack.pop_back();
    for (std::size_t list = first[key]; list != kNoList; list = next[list]) {
      for (std::size_t i = lists_[list].begin; i < lists_[list].end; ++i) reach(entries_[i]);
    }
  }
  return reached;
}

}  // namespace quillmark::engine

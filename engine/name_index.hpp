// Lookup of names by their text: the distinct names of a list, so that sets
// and maps over names become plain vectors indexed by place.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmark::engine {

/// A hash index over a list of names, built once. Every name stands for all
/// the names equal to it by the place of the first of them, its "first
/// place"; names are compared as exact byte strings. The list and the texts
/// it views must outlive the index.
class NameIndex {
 public:
  explicit NameIndex(const std::vector<std::string_view>& names);

  /// How many names the list holds.
  std::size_t size() const { return names_.size(); }

  /// The first place of the name at place `place` of the list.
  std::size_t first_place(std::size_t place) const { return first_places_[place]; }

  /// The first place of a name equal to `name`, or nothing when there is none.
  std::optional<std::size_t> find(std::string_view name) const;

 private:
  /// The slot that holds `name`, or the empty slot where it would go.
  std::size_t slot_of(std::string_view name) const;

  const std::vector<std::string_view>& names_;
  std::vector<std::size_t> slots_;  // 0 when empty, otherwise a first place + 1
  std::vector<std::size_t> first_places_;
};

}  // namespace quillmark::engine

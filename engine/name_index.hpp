// Lookup of names by their text: the distinct names of a list, so that sets
// and maps over names become plain vectors indexed by place.
#pragma once

#include <cstddef>
#include <cstdint>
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

  /// The first place of the name at place `place` of the list.
  std::size_t first_place(std::size_t place) const { return first_places_[place]; }

  /// The first place of a name equal to `name`, or nothing when there is none.
  std::optional<std::size_t> find(std::string_view name) const;

  /// The first place of each name in `names`, in order, or kNone for a name
  /// that is not in the list. Gives the same as find() one at a time, but
  /// overlaps the memory waits of successive lookups.
  void find_all(const std::vector<std::string_view>& names, std::vector<std::size_t>& places) const;

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

 private:
  /// The first place of `name`, whose hash has tag `tag`, probing from `slot`.
  std::size_t probe(std::string_view name, std::uint64_t tag, std::size_t slot) const;

  const std::vector<std::string_view>& names_;
  // A slot is 0 when empty, otherwise (tag << kPlaceBits) | (place + 1), the
  // tag being the top bits of the name's hash, so that most probes that meet
  // another name are told apart without reading its text.
  std::vector<std::uint64_t> slots_;
  std::vector<std::size_t> first_places_;
};

}  // namespace quillmark::engine

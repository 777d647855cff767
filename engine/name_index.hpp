// Lookup of names by their text: the distinct names of a list, so that sets
// and maps over names become plain vectors indexed by place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quillmark/documentation.hpp"

namespace quillmark::engine {

/// A hash of the bytes of a name, in which every bit depends on every byte.
std::uint64_t hash_name(std::string_view name);

/// The hash of each name, in order: of each span of `text`.
std::vector<std::uint64_t> hash_names(std::string_view text, const std::vector<TextSpan>& names);

/// A hash index over a list of names, filled one place at a time. Every name
/// stands for all the names equal to it by the place of the first of them
/// that was added; names are compared as exact byte strings. The lists and
/// the text they are spans of must outlive the index.
class NameIndex {
 public:
  /// An empty index with room for every name of `names`, spans of `text`,
  /// whose hashes (hash_name()) are `hashes`.
  NameIndex(std::string_view text, const std::vector<TextSpan>& names,
            const std::vector<std::uint64_t>& hashes);

  /// Adds the name at `place` unless an equal one was added before. Returns
  /// the place of the first equal name added: `place` itself, or an earlier
  /// one.
  std::size_t add(std::size_t place);

  /// Returns the place of the first added name equal to the one at `place`,
  /// or npos when there is none.
  std::size_t find(std::size_t place) const { return find(name(place), hashes_[place]); }

  /// Returns the place of the first added name equal to `name`, or npos when
  /// there is none.
  std::size_t find(std::string_view name) const { return find(name, hash_name(name)); }

  /// Returns the place of the first added name equal to `name`, or npos
  /// when there is none, or when that place is one for which `settled(place)`
  /// holds. A place that is settled is not compared with `name`: a caller
  /// for whom such a place would change nothing is spared the reading of its
  /// name, elsewhere in the text.
  template <typename Settled>
  std::size_t find_unsettled(std::string_view name, const Settled& settled) const;

  /// The name at `place`.
  std::string_view name(std::size_t place) const { return view_in(text_, names_[place]); }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  std::size_t find(std::string_view name, std::uint64_t hash) const;

  /// Returns the slot that holds a name equal to `name`, whose hash is
  /// `hash`, or the empty slot where it would go.
  std::size_t slot_of(std::string_view name, std::uint64_t hash) const;

  /// The first slot to probe for a name whose hash is `hash`.
  std::size_t home_of(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash) & (slots_.size() - 1);
  }
  std::size_t next_slot(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

  // A slot is 0 when empty, otherwise the top half of the name's hash above
  // its place + 1, so that most names met while probing are told apart
  // without reading their text.
  static std::uint64_t slot_for(std::size_t place, std::uint64_t hash) {
    return (hash_tag(hash) << 32) | (place + 1);
  }
  static std::uint64_t hash_tag(std::uint64_t hash) { return hash >> 32; }
  static std::uint64_t tag_of(std::uint64_t slot) { return slot >> 32; }
  static std::size_t place_of(std::uint64_t slot) {
    return static_cast<std::size_t>((slot & 0xFFFFFFFFu) - 1);
  }

  std::string_view text_;
  const std::vector<TextSpan>& names_;
  const std::vector<std::uint64_t>& hashes_;
  std::vector<std::uint64_t> slots_;
};

template <typename Settled>
std::size_t NameIndex::find_unsettled(std::string_view name, const Settled& settled) const {
  const std::uint64_t hash = hash_name(name);
  for (std::size_t slot = home_of(hash);; slot = next_slot(slot)) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return npos;
    if (tag_of(entry) != hash_tag(hash)) continue;
    const std::size_t place = place_of(entry);
    if (!settled(place) && this->name(place) == name) return place;
  }
}

}  // namespace quillmark::engine

// Lookup of names by their text: the distinct names of a list, so that sets
// and maps over names become plain vectors indexed by place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmark::engine {

/// A hash of the bytes of a name, in which every bit depends on every byte.
std::uint64_t hash_name(std::string_view name);

/// The hash of each name, in order.
std::vector<std::uint64_t> hash_names(const std::vector<std::string_view>& names);

/// A hash index over a list of names, filled one place at a time. Every name
/// stands for all the names equal to it by the place of the first of them
/// that was added; names are compared as exact byte strings. The lists and
/// the texts they view must outlive the index.
class NameIndex {
 public:
  /// An empty index with room for every name of `names`, whose hashes
  /// (hash_name()) are `hashes`.
  NameIndex(const std::vector<std::string_view>& names, const std::vector<std::uint64_t>& hashes);

  /// Adds the name at `place` unless an equal one was added before. Returns
  /// the place of the first equal name added: `place` itself, or an earlier
  /// one.
  std::size_t add(std::size_t place);

  /// Returns the place of the first added name equal to the one at `place`,
  /// or npos when there is none.
  std::size_t find(std::size_t place) const { return find(names_[place], hashes_[place]); }

  /// Returns the place of the first added name equal to `name`, or npos when
  /// there is none.
  std::size_t find(std::string_view name) const { return find(name, hash_name(name)); }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  std::size_t find(std::string_view name, std::uint64_t hash) const;

  /// Returns the slot that holds a name equal to `name`, whose hash is
  /// `hash`, or the empty slot where it would go.
  std::size_t slot_of(std::string_view name, std::uint64_t hash) const;

  const std::vector<std::string_view>& names_;
  const std::vector<std::uint64_t>& hashes_;
  // A slot is 0 when empty, otherwise the top bits of the name's hash above
  // its place + 1, so that most names met while probing are told apart
  // without reading their text.
  std::vector<std::uint64_t> slots_;
};

}  // namespace quillmark::engine

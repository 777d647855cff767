#include "name_index.hpp"

#include <cstdint>

namespace quillmark::engine {
namespace {

/// FNV-1a over the bytes of a name.
std::uint64_t hash_name(std::string_view name) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3u;
  }
  return hash ^ (hash >> 29);
}

/// A power of two that keeps `count` names at most half of the slots, so
/// that probe sequences stay short and end.
std::size_t slot_count(std::size_t count) {
  std::size_t slots = 16;
  while (slots / 2 < count) slots *= 2;
  return slots;
}

}  // namespace

NameIndex::NameIndex(const std::vector<std::string_view>& names)
    : names_(names), slots_(slot_count(names.size()), 0), first_places_(names.size()) {
  for (std::size_t place = 0; place < names.size(); ++place) {
    std::size_t& slot = slots_[slot_of(names[place])];
    if (slot == 0) slot = place + 1;
    first_places_[place] = slot - 1;
  }
}

std::optional<std::size_t> NameIndex::find(std::string_view name) const {
  const std::size_t slot = slots_[slot_of(name)];
  if (slot == 0) return std::nullopt;
  return slot - 1;
}

std::size_t NameIndex::slot_of(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash_name(name)) & mask;;
       slot = (slot + 1) & mask) {
    if (slots_[slot] == 0 || names_[slots_[slot] - 1] == name) return slot;
  }
}

}  // namespace quillmark::engine

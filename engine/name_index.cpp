/*
 * Finds equal names through an open-addressing hash table with linear probing. The constructor
 * sizes the table once for the whole list, and it never grows. add() and find() share slot_of(),
 * which stops at an equal name or at the first empty slot; since nothing is removed, an empty slot
 * proves the name absent.
 */
#include "name_index.hpp"

#include <cstring>

namespace quillmark::engine {
namespace {

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
  return hash ^ (hash >> 29);
}

}  // namespace

std::uint64_t hash_name(std::string_view name) {
  // Seeding with the size separates names whose tails pack to the same word, such as "a" and a
  // zero byte followed by "a".
  std::uint64_t hash = mix(0x243F6A8885A308D3u, name.size());
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, name.data() + at, sizeof word);
    hash = mix(hash, word);
  }
  std::uint64_t tail = 0;
  for (; at < name.size(); ++at) tail = (tail << 8) | static_cast<unsigned char>(name[at]);
  hash = mix(hash, tail);
  // Multiplication carries only upwards, so these shifts bring high bits down to the low ones that
  // home_of() uses.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  return hash ^ (hash >> 33);
}

std::vector<std::uint64_t> hash_names(std::string_view text, const std::vector<TextSpan>& names) {
  std::vector<std::uint64_t> hashes;
  hashes.reserve(names.size());
  for (const TextSpan name : names) hashes.push_back(hash_name(view_in(text, name)));
  return hashes;
}

namespace {

/// A power of two that keeps `count` names at most three quarters of the
/// slots, so that probe sequences stay short and end.
std::size_t slot_count(std::size_t count) {
  // 12 names still fit 16 slots; 13 need 32.
  std::size_t slots = 16;
  while (slots / 4 * 3 < count) slots *= 2;
  return slots;
}

}  // namespace

NameIndex::NameIndex(std::string_view text, const std::vector<TextSpan>& names,
                     const std::vector<std::uint64_t>& hashes)
    : text_(text), names_(names), hashes_(hashes), slots_(slot_count(names.size()), 0) {}

std::size_t NameIndex::add(std::size_t place) {
  const std::uint64_t hash = hashes_[place];
  std::uint64_t& slot = slots_[slot_of(name(place), hash)];
  if (slot == 0) {
    slot = slot_for(place, hash);
    return place;
  }
  return place_of(slot);
}

std::size_t NameIndex::find(std::string_view name, std::uint64_t hash) const {
  const std::uint64_t slot = slots_[slot_of(name, hash)];
  return slot == 0 ? npos : place_of(slot);
}

std::size_t NameIndex::slot_of(std::string_view name, std::uint64_t hash) const {
  for (std::size_t slot = home_of(hash);; slot = next_slot(slot)) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return slot;
    // Different names can share a tag, so the text decides.
    if (tag_of(entry) == hash_tag(hash) && this->name(place_of(entry)) == name) return slot;
  }
}

}  // namespace quillmark::engine

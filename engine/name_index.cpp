#include "name_index.hpp"

#include <cstring>

namespace quillmark::engine {
namespace {

// A slot keeps a place in its low bits and a part of the name's hash in the
// rest. 2^40 names would take terabytes of manifest.
constexpr unsigned kPlaceBits = 40;
constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
  return hash ^ (hash >> 29);
}

}  // namespace

std::uint64_t hash_name(std::string_view name) {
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
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  return hash ^ (hash >> 33);
}

std::vector<std::uint64_t> hash_names(const std::vector<std::string_view>& names) {
  std::vector<std::uint64_t> hashes;
  hashes.reserve(names.size());
  for (const std::string_view name : names) hashes.push_back(hash_name(name));
  return hashes;
}

namespace {

std::uint64_t tag_of(std::uint64_t hash) {
  return hash >> kPlaceBits;
}

/// A power of two that keeps `count` names at most three quarters of the
/// slots, so that probe sequences stay short and end.
std::size_t slot_count(std::size_t count) {
  std::size_t slots = 16;
  while (slots / 4 * 3 < count) slots *= 2;
  return slots;
}

}  // namespace

NameIndex::NameIndex(const std::vector<std::string_view>& names,
                     const std::vector<std::uint64_t>& hashes)
    : names_(names), hashes_(hashes), slots_(slot_count(names.size()), 0) {}

std::size_t NameIndex::add(std::size_t place) {
  const std::string_view name = names_[place];
  const std::uint64_t hash = hashes_[place];
  std::uint64_t& slot = slots_[slot_of(name, hash)];
  if (slot == 0) {
    slot = (tag_of(hash) << kPlaceBits) | (place + 1);
    return place;
  }
  return static_cast<std::size_t>((slot & kPlaceMask) - 1);
}

std::size_t NameIndex::find(std::string_view name, std::uint64_t hash) const {
  const std::uint64_t slot = slots_[slot_of(name, hash)];
  return slot == 0 ? npos : static_cast<std::size_t>((slot & kPlaceMask) - 1);
}

std::size_t NameIndex::slot_of(std::string_view name, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = tag_of(hash);
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return slot;
    if ((entry >> kPlaceBits) != tag) continue;
    const std::string_view other = names_[static_cast<std::size_t>((entry & kPlaceMask) - 1)];
    if (other.size() == name.size() && (other.data() == name.data() || other == name)) return slot;
  }
}

}  // namespace quillmark::engine

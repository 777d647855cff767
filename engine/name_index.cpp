#include "name_index.hpp"

#include <cstring>

#include "prefetch.hpp"

namespace quillmark::engine {
namespace {

// Places take the low bits of a slot and a hash tag the rest. 2^40 names
// would take terabytes of manifest, far more than any address space holds.
constexpr unsigned kPlaceBits = 40;
constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;

// How many names ahead of the one being looked up have their slot fetched;
// their text is fetched as far ahead again.
constexpr std::size_t kLookahead = 16;

std::uint64_t load_word(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

std::uint32_t load_half(const char* bytes) {
  std::uint32_t half = 0;
  std::memcpy(&half, bytes, sizeof half);
  return half;
}

std::uint64_t mix_word(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
  return hash ^ (hash >> 32);
}

/// A 64-bit hash of a name: a multiply-xor mix of its bytes, 8 at a time,
/// with the length, then a final avalanche so that both the low bits (the
/// slot) and the high bits (the tag) depend on every byte.
std::uint64_t hash_name(std::string_view name) {
  const char* bytes = name.data();
  std::size_t left = name.size();
  std::uint64_t hash = mix_word(0x243F6A8885A308D3u, left);
  for (; left >= 8; left -= 8, bytes += 8) hash = mix_word(hash, load_word(bytes));
  if (left >= 4) {  // two overlapping halves cover the 4 to 7 bytes
    hash = mix_word(hash, load_half(bytes) | std::uint64_t{load_half(bytes + left - 4)} << 32);
  } else if (left > 0) {  // the first, middle and last byte cover 1 to 3
    const auto at = [&](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(bytes[i])};
    };
    hash = mix_word(hash, at(0) | at(left / 2) << 8 | at(left - 1) << 16);
  }
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53u;
  return hash ^ (hash >> 33);
}

std::uint64_t tag_of(std::uint64_t hash) {
  return hash >> kPlaceBits;
}

/// Two views of a name: often the very same bytes of the manifest.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.data() == b.data() || a == b);
}

/// A power of two that keeps `count` names at most three quarters of the
/// slots, so that probe sequences stay short (mostly within a cache line) and
/// end.
std::size_t slot_count(std::size_t count) {
  std::size_t slots = 16;
  while (slots / 4 * 3 < count) slots *= 2;
  return slots;
}

/// Runs `resolve(i, hash)` for each i below `count` in order, with the hash of
/// `name(i)`, after fetching that name's text and then `slot_for(hash)` well
/// ahead, so that the waits for memory of successive names overlap.
template <class Name, class SlotFor, class Resolve>
void pipelined(std::size_t count, Name name, SlotFor slot_for, Resolve resolve) {
  std::uint64_t hashes[kLookahead];
  for (std::size_t i = 0; i < count + 2 * kLookahead; ++i) {
    // The ring slot that name i - 2 * kLookahead leaves is the one that name
    // i - kLookahead takes, so the lookup goes first.
    if (i >= 2 * kLookahead) resolve(i - 2 * kLookahead, hashes[i % kLookahead]);
    if (i >= kLookahead && i - kLookahead < count) {
      const std::uint64_t hash = hash_name(name(i - kLookahead));
      hashes[i % kLookahead] = hash;
      prefetch(slot_for(hash));
    }
    if (i < count) prefetch(name(i).data());
  }
}

}  // namespace

NameIndex::NameIndex(const std::vector<std::string_view>& names)
    : names_(names), slots_(slot_count(names.size()), 0), first_places_(names.size()) {
  const std::size_t mask = slots_.size() - 1;
  pipelined(
      names.size(), [&](std::size_t place) { return names[place]; },
      [&](std::uint64_t hash) { return &slots_[static_cast<std::size_t>(hash) & mask]; },
      [&](std::size_t place, std::uint64_t hash) {
        const std::uint64_t tag = tag_of(hash);
        for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
          const std::uint64_t entry = slots_[slot];
          if (entry == 0) {
            slots_[slot] = (tag << kPlaceBits) | (place + 1);
            first_places_[place] = place;
            return;
          }
          const auto other = static_cast<std::size_t>((entry & kPlaceMask) - 1);
          if ((entry >> kPlaceBits) == tag && same_name(names[other], names[place])) {
            first_places_[place] = other;
            return;
          }
        }
      });
}

std::optional<std::size_t> NameIndex::find(std::string_view name) const {
  const std::uint64_t hash = hash_name(name);
  const std::size_t place =
      probe(name, tag_of(hash), static_cast<std::size_t>(hash) & (slots_.size() - 1));
  if (place == kNone) return std::nullopt;
  return place;
}

void NameIndex::find_all(const std::vector<std::string_view>& names,
                         std::vector<std::size_t>& places) const {
  places.resize(names.size());
  const std::size_t mask = slots_.size() - 1;
  // Each lookup goes through four steps, each kLookahead names behind the
  // one before: hash the name and fetch its first slot; probe the slots for
  // a name with the same tag and fetch that name's view; fetch its text;
  // compare. A tag that matches another name (rare) has the lookup finished
  // on the spot.
  struct Lookup {
    std::uint64_t hash;
    std::size_t slot;       // where the probe stopped
    std::size_t candidate;  // the name found there, or kNone for an empty slot
  };
  Lookup lookups[4 * kLookahead];
  const std::size_t count = names.size();
  for (std::size_t step = 0; step < count + 3 * kLookahead; ++step) {
    if (step >= 3 * kLookahead) {  // compare
      const std::size_t i = step - 3 * kLookahead;
      const Lookup& lookup = lookups[i % (4 * kLookahead)];
      if (lookup.candidate == kNone || same_name(names_[lookup.candidate], names[i])) {
        places[i] = lookup.candidate;
      } else {
        places[i] = probe(names[i], tag_of(lookup.hash), (lookup.slot + 1) & mask);
      }
    }
    if (step >= 2 * kLookahead && step - 2 * kLookahead < count) {  // fetch the text
      const Lookup& lookup = lookups[(step - 2 * kLookahead) % (4 * kLookahead)];
      if (lookup.candidate != kNone) prefetch(names_[lookup.candidate].data());
    }
    if (step >= kLookahead && step - kLookahead < count) {  // probe
      Lookup& lookup = lookups[(step - kLookahead) % (4 * kLookahead)];
      const std::uint64_t tag = tag_of(lookup.hash);
      for (;; lookup.slot = (lookup.slot + 1) & mask) {
        const std::uint64_t entry = slots_[lookup.slot];
        if (entry == 0) {
          lookup.candidate = kNone;
          break;
        }
        if ((entry >> kPlaceBits) == tag) {
          lookup.candidate = static_cast<std::size_t>((entry & kPlaceMask) - 1);
          prefetch(&names_[lookup.candidate]);
          break;
        }
      }
    }
    if (step < count) {  // hash
      Lookup& lookup = lookups[step % (4 * kLookahead)];
      lookup.hash = hash_name(names[step]);
      lookup.slot = static_cast<std::size_t>(lookup.hash) & mask;
      prefetch(&slots_[lookup.slot]);
    }
  }
}

std::size_t NameIndex::probe(std::string_view name, std::uint64_t tag, std::size_t slot) const {
  const std::size_t mask = slots_.size() - 1;
  for (;; slot = (slot + 1) & mask) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return kNone;
    const auto place = static_cast<std::size_t>((entry & kPlaceMask) - 1);
    if ((entry >> kPlaceBits) == tag && same_name(names_[place], name)) return place;
  }
}

}  // namespace quillmark::engine

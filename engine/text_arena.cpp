#include "text_arena.hpp"

#include <algorithm>
#include <cstring>

namespace quillmark::engine {
namespace {
constexpr std::size_t kArenaBlockSize = std::size_t{1} << 16;
}  // namespace

std::string_view TextArena::keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > room_) {
    // A text larger than a block gets a block of its own.
    room_ = std::max(kArenaBlockSize, text.size());
    blocks_.emplace_back(new char[room_]);  // left uninitialised
    free_ = blocks_.back().get();
  }
  std::memcpy(free_, text.data(), text.size());
  const std::string_view copy(free_, text.size());
  free_ += text.size();
  room_ -= text.size();
  return copy;
}

}  // namespace quillmark::engine

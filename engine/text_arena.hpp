// Storage for copies of texts that must stay where they are while more are
// added.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace quillmark::engine {

/// Copies texts into large blocks; a copy stays valid, in place, for as long
/// as the arena.
class TextArena {
 public:
  std::string_view keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;  // the unused end of the last block
  std::size_t room_ = 0;  // and its size
};

}  // namespace quillmark::engine

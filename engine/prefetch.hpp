// A hint that memory is about to be read, so that waiting for it overlaps
// other work. Only a hint: without compiler support it does nothing.
#pragma once

namespace quillmark::engine {

inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

}  // namespace quillmark::engine

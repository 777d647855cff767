// has_doc_comments on any text: no crash, and the same answer every time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "property.hpp"
#include "quillmark/engine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view manifest(reinterpret_cast<const char*>(data), size);
  const bool first = quillmark::has_doc_comments(manifest);
  const bool second = quillmark::has_doc_comments(manifest);
  quillmark::fuzz::require(first == second, "has_doc_comments gives the same answer twice");
  return 0;
}

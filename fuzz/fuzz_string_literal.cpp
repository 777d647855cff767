// The string literal decoder on any text: no crash, and a value decoded from
// valid UTF-8 is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "literal.hpp"
#include "property.hpp"
#include "strict_utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const auto value = quillmark::decode_string_literal(source);
  if (!value || !quillmark::fuzz::is_valid_utf8(source)) return 0;
  const bool valid = quillmark::fuzz::is_valid_utf8(*value);
  if (!valid) {
    quillmark::fuzz::dump("literal", source);
    quillmark::fuzz::dump("value", *value);
  }
  quillmark::fuzz::require(valid, "a literal written in valid UTF-8 decodes to valid UTF-8");
  return 0;
}

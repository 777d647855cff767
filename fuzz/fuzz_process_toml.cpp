// process_toml with the default label: the whole input is the manifest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "process_toml_properties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view manifest(reinterpret_cast<const char*>(data), size);
  quillmark::fuzz::check_process_toml(manifest, quillmark::Args{});
  return 0;
}

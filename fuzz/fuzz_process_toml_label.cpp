// process_toml with a feature label. The input's first line is the label (with
// "{feature}" appended when it lacks one, as the argument parser guarantees),
// the rest is the manifest; an input without a line feed is all manifest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "process_toml_properties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  std::string label;
  std::string_view manifest = input;
  if (line_end != std::string_view::npos) {
    label = std::string(input.substr(0, line_end));
    manifest = input.substr(line_end + 1);
  }
  if (label.find("{feature}") == std::string::npos) label += "{feature}";

  quillmark::Args args;
  args.feature_label = std::move(label);
  quillmark::fuzz::check_process_toml(manifest, args);
  return 0;
}

// The properties both process_toml targets check: the same input always gives
// the same outcome, and valid UTF-8 in gives valid UTF-8 out (Markdown or
// message), which Rust takes as a string.
#pragma once

#include <string_view>

#include "property.hpp"
#include "quillmark/engine.hpp"
#include "strict_utf8.hpp"

namespace quillmark::fuzz {

inline void check_process_toml(std::string_view manifest, const Args& args) {
  const auto first = process_toml(manifest, args);
  const auto second = process_toml(manifest, args);

  const bool same = first.ok() == second.ok() && (first.ok() ? first.value() == second.value()
                                                             : first.error() == second.error());
  if (!same) dump("manifest", manifest);
  require(same, "process_toml gives the same outcome twice for one input");

  const bool utf8_in =
      is_valid_utf8(manifest) && (!args.feature_label || is_valid_utf8(*args.feature_label));
  if (!utf8_in) return;
  const std::string_view out = first.ok() ? first.value() : first.error();
  const bool utf8_out = is_valid_utf8(out);
  if (!utf8_out) {
    dump("manifest", manifest);
    dump(first.ok() ? "markdown" : "message", out);
  }
  require(utf8_out, "process_toml keeps valid UTF-8 valid");
}

}  // namespace quillmark::fuzz

// The feature documentation generator: walks the manifest lines, gathers the
// documented features and the feature map, and renders the Markdown list.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quillmark/engine.hpp"

namespace quillmark::engine {

/// One documented feature or optional dependency, in manifest order.
struct FeatureEntry {
  std::string_view name;  ///< a view into the manifest text
  std::string top_text;   ///< `#!` text printed before the bullet
  std::string comment;    ///< the `##` lines, each as " {rest}\n"
};

/// Each key of the `features` table (other than `default`) to the entries of
/// its value lists, in order. Keys are views into the manifest text.
using FeatureMap = std::unordered_map<std::string_view, std::vector<std::string>>;

/// A set of feature names; the views point into texts that outlive it.
using NameSet = std::unordered_set<std::string_view>;

/// Adds `name` and every name reachable from it through `map` to `collected`.
/// Names already in `collected` are not walked again, so calls that share one
/// set cost, together, no more than one pass over the map. `name` and the
/// map's entries must outlive `collected`.
void dependents(const FeatureMap& map, std::string_view name, NameSet& collected);

}  // namespace quillmark::engine

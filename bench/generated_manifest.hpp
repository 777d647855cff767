// Synthetic Cargo manifests for the benchmarks, each with the figures that a
// correct documentation of it must show, so a run can check what it timed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillmark::bench {

struct GeneratedManifest {
  std::string text;
  /// Bullets the Markdown must hold: one per documented feature or dependency.
  std::size_t documented = 0;
  /// Bullets that must carry the "enabled by default" marker.
  std::size_t enabled_by_default = 0;
  /// The feature label to document it with; empty for the default label.
  std::string feature_label;
};

/// A manifest shaped like a large real one, about `target_bytes` long: groups
/// of features under `#!` headings with `##` docs, feature lists over several
/// lines with `#` comments between entries, default chains that run through
/// many groups, wide "full" features, optional dependencies inline and as
/// `[dependencies.NAME]` tables. Same seed, same bytes.
GeneratedManifest realistic_manifest(std::size_t target_bytes, std::uint64_t seed);

/// `default` names the first `defaults` links of one chain of `features`
/// documented features (each enables the next), so every feature is enabled
/// by default and the chain is walked from thousands of starting points.
GeneratedManifest default_chain_manifest(std::size_t features, std::size_t defaults);

/// `features` documented features and a label holding `placeholders` copies
/// of "{feature}": the Markdown is dominated by label replacement.
GeneratedManifest label_manifest(std::size_t features, std::size_t placeholders);

/// One feature whose list holds `entries` names, one a line with `#` comments
/// between them, enabled by `default`: one value read across a million lines.
GeneratedManifest long_value_manifest(std::size_t entries);

/// `features` documented features of one short doc line and an empty list
/// each: the cost of an item, many times over.
GeneratedManifest many_features_manifest(std::size_t features);

/// One feature, enabled by `default`, whose list holds `entries` distinct
/// short names on one line: one value of tens of megabytes, all of it
/// followed by the default closure.
GeneratedManifest one_line_list_manifest(std::size_t entries);

/// A `[package]` description of `bytes` bytes on one line, and one feature.
GeneratedManifest long_line_manifest(std::size_t bytes);

}  // namespace quillmark::bench

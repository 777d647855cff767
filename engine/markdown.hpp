// The Markdown list that the generator returns, built from what its walk over
// the manifest gathered.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::engine {

/// One documented feature or optional dependency.
struct FeatureEntry {
  std::size_t name;          ///< its place in `names`
  std::size_t top_end;       ///< its `#!` lines end here in `top_lines`
  std::string_view comment;  ///< its `##` lines, as PendingComment::described()
};

/// What the walk over the manifest gathered for the Markdown.
struct DocumentedFeatures {
  std::deque<FeatureEntry> features;  ///< in manifest order
  /// The names of the features, and the keys of the feature map, each where
  /// it was met; views into the manifest.
  std::vector<std::string_view> names;
  /// The rests of all `#!` doc lines, in order. A feature's top text is the
  /// lines from the previous feature's `top_end` (or the first) to its own;
  /// those after the last feature's end the text.
  std::vector<std::string_view> top_lines;
  /// The size of all descriptions together, the dash before each included.
  std::size_t description_size = 0;
};

/// The dash that introduces a description: a space and U+2014 EM DASH.
constexpr std::string_view kDescriptionDash = " \xE2\x80\x94";

/// For each feature in order its top text, then its bullet: "* ", the label
/// with every "{feature}" replaced by the name, " *(enabled by default)*" when
/// `enabled` says so for it (by its place among the features), and the
/// description after a dash unless the comment is blank. The `#!` lines after
/// the last feature end the text. A block of `#!` lines after a bullet starts
/// with an empty line. There must be a feature.
std::string render_markdown(const DocumentedFeatures& documented, const std::vector<bool>& enabled,
                            std::string_view label);

}  // namespace quillmark::engine

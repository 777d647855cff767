// The manifest documentation engine: manifest text in, Markdown or a message out.
// No I/O, no host, no global state; every call is independent of every other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

/// The macro's arguments. `feature_label`, when set, contains "{feature}".
struct Args {
  std::optional<std::string> feature_label;
};

/// What every "{feature}" of a label is replaced with: the feature's name.
constexpr std::string_view kFeaturePlaceholder = "{feature}";

/// Whether `label` can serve as a feature label: it holds "{feature}".
inline bool is_feature_label(std::string_view label) {
  return label.find(kFeaturePlaceholder) != std::string_view::npos;
}

/// Turns the text of a Cargo manifest into the Markdown feature list, or the
/// message that says why it cannot. The text must be valid UTF-8.
Result<std::string> process_toml(std::string_view manifest, const Args& args);

/// True when some line outside a multi-line string begins with "## " or "#! ".
bool has_doc_comments(std::string_view manifest);

}  // namespace quillmark

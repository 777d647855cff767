// The feature documentation generator: one walk over the manifest lines
// gathers the documented features, their texts and the feature map; then the
// default closure and the Markdown list.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc_comments.hpp"
#include "feature_map.hpp"
#include "lines.hpp"
#include "markdown.hpp"
#include "name_index.hpp"
#include "quillmark/engine.hpp"
#include "values.hpp"

namespace quillmark {
namespace engine {
namespace {

using Outcome = std::optional<Failure>;  // nothing: go on with the next line

std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view part : parts) text.append(part);
  return text;
}

/// `text` without the `"` characters at either end.
std::string_view strip_double_quotes(std::string_view text) {
  const std::size_t first = text.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of('"') - first + 1);
}

/// Whether a dependency's value says `optional = true`. Only the first
/// "optional" in the value is looked at.
bool declares_optional(std::string_view value) {
  const std::size_t at = value.find("optional");
  if (at == std::string_view::npos) return false;
  const std::string_view rest = trim(value.substr(at + std::string_view("optional").size()));
  return starts_with(rest, "=") && starts_with(trim(rest.substr(1)), "true");
}

/// The working state of one walk over the manifest lines.
class Walk {
 public:
  /// `joined` is room for values read from several lines.
  Walk(std::string_view manifest, std::string& joined) : map_(manifest), joined_(joined) {}

  /// Handles one line; `lines` is the cursor it came from, for values that
  /// continue over further lines.
  Outcome take(std::string_view line, ManifestLines& lines) {
    if (line.front() == '#' && line.size() >= 2) {
      if (line[1] == '!') return top_text_line(line.substr(2));
      if (line[1] == '#') {
        if (is_doc_rest(line.substr(2))) comment_.add(line);
        return std::nullopt;
      }
    }
    if (line.front() == '[') return table_header(line);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) return key_value(line, equals, lines);
    return std::nullopt;
  }

  bool comment_pending() const { return !comment_.empty(); }
  const DocumentedFeatures& documented() const { return documented_; }
  const FeatureMap& feature_map() const { return map_; }

 private:
  Outcome top_text_line(std::string_view rest) {
    if (!is_doc_rest(rest)) return std::nullopt;
    if (comment_pending()) return fail("Cannot mix ## and #! comments between features.");
    documented_.top_lines.push_back(rest);
    return std::nullopt;
  }

  Outcome table_header(std::string_view line) {
    const std::size_t close = line.find(']', 1);
    if (close == std::string_view::npos) {
      return fail(concat({"Parse error while parsing line: ", line}));
    }
    table_ = trim(line.substr(1, close - 1));
    in_features_ = table_ == "features";
    if (!comment_pending()) return std::nullopt;
    // A documented header names a dependency given as a table of its own.
    const std::size_t dot = table_.rfind('.');
    if (dot == std::string_view::npos || !ends_with(trim(table_.substr(0, dot)), "dependencies")) {
      return fail(concat({"Not a feature: `", line, "`"}));
    }
    document(add_name(trim(table_.substr(dot + 1))));
    return std::nullopt;
  }

  Outcome key_value(std::string_view line, std::size_t equals, ManifestLines& lines) {
    const std::string_view key = strip_double_quotes(trim(line.substr(0, equals)));
    const ValueSource source{line.substr(equals + 1), lines.offset()};
    const auto value = get_balanced(source.first, lines, joined_);
    if (!value) {
      return fail(concat({"Parse error while parsing value ", key, ": ", value.error()}));
    }
    std::optional<std::size_t> key_place;
    if (in_features_) {
      if (const auto entries = parse_feature_deps(value.value(), key); !entries) {
        return fail(entries.error());
      }
      if (key == "default") {
        map_.add_default(source);
      } else {
        key_place = add_name(key);
        map_.add(*key_place, source);
      }
    }
    if (!comment_pending()) return std::nullopt;
    if (ends_with(table_, "dependencies")) {
      if (!declares_optional(value.value())) {
        return fail(concat({"Dependency ", key, " is not an optional dependency"}));
      }
    } else if (!in_features_) {
      const std::string comment = description_text(comment_.described());
      return fail(concat({"Comment cannot be associated with a feature: \"", trim(comment), "\""}));
    }
    document(key_place ? *key_place : add_name(key));
    return std::nullopt;
  }

  /// Adds a name to the list of names; gives its place there.
  std::size_t add_name(std::string_view name) {
    documented_.names.push_back(name);
    return documented_.names.size() - 1;
  }

  /// Appends a feature, the name at place `name`, that takes over the pending
  /// texts.
  void document(std::size_t name) {
    const std::string_view described = comment_.described();
    documented_.features.push_back(FeatureEntry{name, documented_.top_lines.size(), described});
    if (!described.empty()) {
      documented_.description_size += kDescriptionDash.size() + comment_.described_size();
    }
    comment_.clear();
  }

  std::string_view table_;    // the current table, a view into the manifest
  bool in_features_ = false;  // whether it is exactly `features`
  PendingComment comment_;
  DocumentedFeatures documented_;
  FeatureMap map_;
  std::string& joined_;  // the last value read from several lines
};

}  // namespace
}  // namespace engine

Result<std::string> process_toml(std::string_view manifest, const Args& args) {
  using namespace engine;
  std::string joined;  // values read from several lines, one at a time
  Walk walk(manifest, joined);
  ManifestLines lines(manifest);
  while (const auto line = lines.next()) {
    if (auto failure = walk.take(*line, lines)) return std::move(*failure);
  }
  if (walk.comment_pending()) return fail("Found comment not associated with a feature");
  if (walk.documented().features.empty()) {
    return std::string("*No documented features in Cargo.toml*");
  }
  const DocumentedFeatures& documented = walk.documented();
  const NameIndex index(documented.names);
  const std::vector<bool> reached =
      walk.feature_map().default_closure(index, documented.names.size(), joined);
  std::vector<bool> enabled;
  enabled.reserve(documented.features.size());
  for (const FeatureEntry& feature : documented.features) {
    enabled.push_back(reached[index.first_place(feature.name)]);
  }
  const std::string_view label =
      args.feature_label ? std::string_view(*args.feature_label) : "**`{feature}`**";
  return render_markdown(documented, enabled, label);
}

}  // namespace quillmark

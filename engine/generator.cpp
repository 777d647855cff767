#include "generator.hpp"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>

#include "lines.hpp"
#include "values.hpp"

namespace quillmark {
namespace engine {

void dependents(const FeatureMap& map, std::string_view name, NameSet& collected) {
  // An explicit worklist: a chain of features as long as the manifest allows
  // must not become a call stack as deep.
  std::vector<std::string_view> pending{name};
  while (!pending.empty()) {
    const std::string_view current = pending.back();
    pending.pop_back();
    if (!collected.insert(current).second) continue;
    const auto found = map.find(current);
    if (found == map.end()) continue;
    // The order of the walk does not matter: only the set it leaves does.
    for (const std::string& entry : found->second) pending.push_back(entry);
  }
}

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

void move_append(std::vector<std::string>& to, std::vector<std::string>& from) {
  if (to.empty()) {
    to = std::move(from);
  } else {
    for (auto& text : from) to.push_back(std::move(text));
  }
}

/// True for the rest of a `##` or `#!` line that makes it a doc comment.
bool is_doc_rest(std::string_view rest) {
  return rest.empty() || rest.front() == ' ';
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
  /// Handles one line; `lines` is the cursor it came from, for values that
  /// continue over further lines.
  Outcome take(std::string_view line, ManifestLines& lines) {
    if (starts_with(line, "#!")) return top_text_line(line.substr(2));
    if (starts_with(line, "##")) {
      comment_line(line.substr(2));
      return std::nullopt;
    }
    if (starts_with(line, "[")) return table_header(line);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) return key_value(line, equals, lines);
    return std::nullopt;
  }

  bool comment_pending() const { return !comment_.empty(); }
  const std::vector<FeatureEntry>& features() const { return features_; }
  const std::string& top_text() const { return top_text_; }
  const FeatureMap& feature_map() const { return map_; }
  const std::vector<std::string>& defaults() const { return defaults_; }

 private:
  Outcome top_text_line(std::string_view rest) {
    if (!is_doc_rest(rest)) return std::nullopt;
    if (!comment_.empty()) return fail("Cannot mix ## and #! comments between features.");
    // Free text after a bullet starts with an empty line.
    if (top_text_.empty() && !features_.empty()) top_text_ = "\n";
    top_text_.append(rest);
    top_text_ += '\n';
    return std::nullopt;
  }

  void comment_line(std::string_view rest) {
    if (!is_doc_rest(rest)) return;
    comment_ += ' ';
    comment_.append(rest);
    comment_ += '\n';
  }

  Outcome table_header(std::string_view line) {
    const std::size_t close = line.find(']', 1);
    if (close == std::string_view::npos) {
      return fail(concat({"Parse error while parsing line: ", line}));
    }
    table_ = trim(line.substr(1, close - 1));
    if (comment_.empty()) return std::nullopt;
    // A documented header names a dependency given as a table of its own.
    const std::size_t dot = table_.rfind('.');
    if (dot == std::string_view::npos || !ends_with(trim(table_.substr(0, dot)), "dependencies")) {
      return fail(concat({"Not a feature: `", line, "`"}));
    }
    document(trim(table_.substr(dot + 1)));
    return std::nullopt;
  }

  Outcome key_value(std::string_view line, std::size_t equals, ManifestLines& lines) {
    const std::string_view key = strip_double_quotes(trim(line.substr(0, equals)));
    auto value = get_balanced(line.substr(equals + 1), lines);
    if (!value) {
      return fail(concat({"Parse error while parsing value ", key, ": ", value.error()}));
    }
    if (table_ == "features") {
      auto entries = parse_feature_deps(value.value(), key);
      if (!entries) return fail(std::move(entries).error());
      if (key == "default") {
        move_append(defaults_, entries.value());
      } else if (!entries.value().empty()) {
        move_append(map_[key], entries.value());
      }
    }
    if (comment_.empty()) return std::nullopt;
    if (ends_with(table_, "dependencies")) {
      if (!declares_optional(value.value())) {
        return fail(concat({"Dependency ", key, " is not an optional dependency"}));
      }
    } else if (table_ != "features") {
      return fail(
          concat({"Comment cannot be associated with a feature: \"", trim(comment_), "\""}));
    }
    document(key);
    return std::nullopt;
  }

  /// Appends a feature that takes over the pending texts.
  void document(std::string_view name) {
    features_.push_back(
        FeatureEntry{name, std::exchange(top_text_, {}), std::exchange(comment_, {})});
  }

  std::string_view table_;  // the current table, a view into the manifest
  std::string top_text_;    // pending `#!` text
  std::string comment_;     // pending `##` text
  std::vector<FeatureEntry> features_;
  std::vector<std::string> defaults_;  // the names the `default` feature lists
  FeatureMap map_;
};

/// The feature label split at each "{feature}", so that a label is expanded
/// in time proportional to the text it produces.
class Label {
 public:
  explicit Label(std::string_view text) {
    static constexpr std::string_view kPlaceholder = "{feature}";
    std::size_t at = text.find(kPlaceholder);
    while (at != std::string_view::npos) {
      parts_.push_back(text.substr(0, at));
      text.remove_prefix(at + kPlaceholder.size());
      at = text.find(kPlaceholder);
    }
    parts_.push_back(text);
    for (const std::string_view part : parts_) fixed_size_ += part.size();
  }

  std::size_t size_for(std::string_view name) const {
    return fixed_size_ + (parts_.size() - 1) * name.size();
  }

  void append_to(std::string& out, std::string_view name) const {
    out.append(parts_.front());
    for (std::size_t i = 1; i < parts_.size(); ++i) {
      out.append(name);
      out.append(parts_[i]);
    }
  }

 private:
  std::vector<std::string_view> parts_;
  std::size_t fixed_size_ = 0;
};

constexpr std::string_view kEnabledMarker = " *(enabled by default)*";
constexpr std::string_view kDash = " \xE2\x80\x94";  // a space and U+2014 EM DASH

/// The comment as shown after the dash, or nothing for a blank comment.
std::optional<std::string_view> description(const FeatureEntry& feature) {
  const std::string_view text = trim_end(feature.comment);
  if (trim_start(text).empty()) return std::nullopt;
  return text;
}

std::string render(const std::vector<FeatureEntry>& features, const NameSet& enabled,
                   std::string_view trailer, const Label& label) {
  struct Bullet {
    bool enabled;
    std::optional<std::string_view> description;
  };
  std::vector<Bullet> bullets;
  bullets.reserve(features.size());
  std::size_t total = trailer.size();
  for (const FeatureEntry& feature : features) {
    const Bullet bullet{enabled.count(feature.name) != 0, description(feature)};
    total += feature.top_text.size() + 2 + label.size_for(feature.name) + 1;
    if (bullet.enabled) total += kEnabledMarker.size();
    if (bullet.description) total += kDash.size() + bullet.description->size();
    bullets.push_back(bullet);
  }

  std::string out;
  out.reserve(total);
  for (std::size_t i = 0; i < features.size(); ++i) {
    const FeatureEntry& feature = features[i];
    const Bullet& bullet = bullets[i];
    out.append(feature.top_text);
    out.append("* ");
    label.append_to(out, feature.name);
    if (bullet.enabled) out.append(kEnabledMarker);
    if (bullet.description) {
      out.append(kDash);
      out.append(*bullet.description);
    }
    out += '\n';
  }
  out.append(trailer);
  return out;
}

}  // namespace
}  // namespace engine

Result<std::string> process_toml(std::string_view manifest, const Args& args) {
  using namespace engine;
  Walk walk;
  ManifestLines lines(manifest);
  while (const auto line = lines.next()) {
    if (auto failure = walk.take(*line, lines)) return std::move(*failure);
  }
  if (walk.comment_pending()) return fail("Found comment not associated with a feature");
  if (walk.features().empty()) return std::string("*No documented features in Cargo.toml*");

  // The closure of the default set: one walk from all its names, sharing one
  // visited set, so the whole closure costs one pass over the feature map.
  NameSet enabled;
  enabled.reserve(walk.feature_map().size() + walk.defaults().size());
  for (const std::string& name : walk.defaults()) dependents(walk.feature_map(), name, enabled);

  const Label label(args.feature_label ? std::string_view(*args.feature_label)
                                       : std::string_view("**`{feature}`**"));
  return render(walk.features(), enabled, walk.top_text(), label);
}

}  // namespace quillmark

// The walk over the manifest lines: it gathers the documented features, the
// free text between them, the `features` table and the candidates for the
// findings; then the default closure marks the items that `default` enables.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "feature_table.hpp"
#include "lines.hpp"
#include "name_index.hpp"
#include "quillmark/documentation.hpp"
#include "strings.hpp"
#include "values.hpp"

namespace quillmark {
namespace engine {
namespace {

using Outcome = std::optional<Failure>;  // nothing: go on with the next line

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

/// The name a key stands for: the text inside the quotes of a literal key
/// ('…'), otherwise the key without the `"` characters at either end.
std::string_view key_name(std::string_view key) {
  if (key.size() >= 2 && key.front() == '\'' && key.back() == '\'') {
    return key.substr(1, key.size() - 2);
  }
  const std::size_t first = key.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  return key.substr(first, key.find_last_not_of('"') - first + 1);
}

/// The name the last part of a table header stands for: the text inside the
/// quotes when it is a quoted key ("…" or '…'), otherwise the part itself.
std::string_view header_name(std::string_view part) {
  if (part.size() >= 2 && (part.front() == '"' || part.front() == '\'') &&
      part.back() == part.front()) {
    return part.substr(1, part.size() - 2);
  }
  return part;
}

/// Whether a dependency's value is an inline table that says
/// `optional = true`: `optional` as a key of the table itself (at the start
/// of its contents or after a `,`, outside strings and nested tables and
/// arrays), followed by `=` and a value that begins with "true".
bool declares_optional(std::string_view value) {
  value = trim(value);
  if (!starts_with(value, "{")) return false;
  constexpr std::string_view kOptional = "optional";
  std::size_t depth = 0;
  bool at_key = false;  // a key of the table itself may start here
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '"':
      case '\'': {
        const StringKind kind = string_opening(value, i);
        const std::size_t close = string_close(value, i + delimiter_size(kind), kind);
        if (close == std::string_view::npos) return false;
        i = close - 1;
        at_key = false;
        continue;
      }
      case '{':
      case '[':
        ++depth;
        at_key = depth == 1;
        continue;
      case '}':
      case ']':
        if (--depth == 0) return false;
        at_key = false;
        continue;
      case ',':
        at_key = depth == 1;
        continue;
      default:
        break;
    }
    if (is_ascii_space(c)) continue;
    if (at_key && starts_with(value.substr(i), kOptional)) {
      const std::string_view after = trim(value.substr(i + kOptional.size()));
      if (starts_with(after, "=") && starts_with(trim(after.substr(1)), "true")) return true;
    }
    at_key = false;
  }
  return false;
}

/// Whether a table holds dev-dependencies, in either spelling cargo takes.
bool is_dev_table(std::string_view table) {
  return ends_with(table, "dev-dependencies") || ends_with(table, "dev_dependencies");
}

/// A feature or an optional dependency that may end up among the findings,
/// once the whole manifest is known.
struct Candidate {
  ItemKind kind;
  std::string_view name;
  Position position;
  bool documented;
  bool own_table;  // a dependency given as a `[...dependencies.NAME]` table
  bool optional;   // a dependency declared optional
  bool dev;        // in a dev-dependencies table, which cannot be optional
};

/// The working state of one walk over the manifest lines.
class Walk {
 public:
  /// Handles one line, which begins at `position`; `lines` is the cursor it
  /// came from, for values that continue over further lines.
  Outcome take(std::string_view line, Position position, ManifestLines& lines) {
    const DocLine doc = doc_line(line);
    if (doc.marker != DocMarker::none) {
      if (!doc.is_doc) return std::nullopt;
      if (doc.marker == DocMarker::text) return text_line(doc.text, position);
      comment_.push_back(doc.text);
      return std::nullopt;
    }
    if (line.front() == '[') return table_header(line, position);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) return key_value(line, equals, position, lines);
    return std::nullopt;
  }

  /// Ends the walk once the lines are used up.
  Outcome finish() {
    if (comment_pending()) return fail("Found comment not associated with a feature");
    flush_text();
    mark_defaults();
    find_findings();
    return std::nullopt;
  }

  Documentation take_documentation() { return std::move(documentation_); }

 private:
  bool comment_pending() const { return !comment_.empty(); }

  Outcome text_line(std::string_view text, Position position) {
    if (comment_pending()) return fail("Cannot mix ## and #! comments between features.");
    if (text_.empty()) text_position_ = position;
    text_.push_back(text);
    return std::nullopt;
  }

  Outcome table_header(std::string_view line, Position position) {
    const std::size_t close = line.find(']', 1);
    if (close == std::string_view::npos) {
      return fail(concat({"Parse error while parsing line: ", line}));
    }
    table_candidate_.reset();  // the table before this one has ended
    table_ = trim(line.substr(1, close - 1));
    in_features_ = table_ == "features";
    in_dependencies_ = ends_with(table_, "dependencies");
    in_dev_ = is_dev_table(table_);
    // A `[...dependencies.NAME]` table declares one dependency.
    const std::size_t dot = table_.rfind('.');
    const std::string_view owner =
        dot == std::string_view::npos ? std::string_view() : trim(table_.substr(0, dot));
    const bool own_table = dot != std::string_view::npos && ends_with(owner, "dependencies");
    if (own_table) {
      const std::string_view name = header_name(trim(table_.substr(dot + 1)));
      table_candidate_ = candidates_.size();
      candidates_.push_back({ItemKind::dependency, name, position, comment_pending(), true, false,
                             is_dev_table(owner)});
      if (comment_pending()) document(ItemKind::dependency, name, position);
      return std::nullopt;
    }
    if (comment_pending()) return fail(concat({"Not a feature: `", line, "`"}));
    return std::nullopt;
  }

  Outcome key_value(std::string_view line, std::size_t equals, Position position,
                    ManifestLines& lines) {
    const std::string_view key = key_name(trim(line.substr(0, equals)));
    const auto value = get_balanced(line.substr(equals + 1), lines, joined_);
    if (!value) {
      return fail(concat({"Parse error while parsing value ", key, ": ", value.error()}));
    }
    std::optional<std::size_t> list;
    std::vector<std::string> default_enables;  // a documented `default`'s own list
    if (in_features_) {
      auto entries = parse_feature_deps(value.value(), key);
      if (!entries) return fail(std::move(entries).error());
      const bool of_default = key == "default";
      if (!of_default) {
        list = table_entries_.add_list(add_name(key));
        candidates_.push_back(
            {ItemKind::feature, key, position, comment_pending(), false, false, false});
      }
      while (const auto entry = entries.value().next()) {
        table_entries_.add_entry(*entry, of_default);
        if (of_default && comment_pending()) default_enables.emplace_back(*entry);
      }
    }
    if (table_candidate_ && key == "optional" && trim(value.value()) == "true") {
      candidates_[*table_candidate_].optional = true;
    }
    const bool optional = in_dependencies_ && declares_optional(value.value());
    if (in_dependencies_ && (optional || comment_pending())) {
      candidates_.push_back(
          {ItemKind::dependency, key, position, comment_pending(), false, optional, in_dev_});
    }
    if (!comment_pending()) return std::nullopt;
    if (in_dependencies_) {
      if (!optional) return fail(concat({"Dependency ", key, " is not an optional dependency"}));
    } else if (!in_features_) {
      std::string comment;
      for (const std::string_view text : comment_) comment.append(concat({" ", text, "\n"}));
      return fail(concat({"Comment cannot be associated with a feature: \"", trim(comment), "\""}));
    }
    DocItem& item =
        document(in_features_ ? ItemKind::feature : ItemKind::dependency, key, position);
    if (list) item.enables = table_entries_.entries_of(*list);
    if (in_features_ && !list) item.enables = std::move(default_enables);
    return std::nullopt;
  }

  /// Adds a name to the names the closure reads; gives its place there.
  std::size_t add_name(std::string_view name) {
    names_.push_back(name);
    return names_.size() - 1;
  }

  /// Appends the free text gathered so far, if any, as an item.
  void flush_text() {
    if (text_.empty()) return;
    DocItem text;
    text.kind = ItemKind::text;
    text.lines = std::move(text_);
    text.position = text_position_;
    documentation_.items.push_back(std::move(text));
    item_places_.push_back(0);
    text_.clear();
  }

  /// Appends a documented item that takes over the pending comment.
  DocItem& document(ItemKind kind, std::string_view name, Position position) {
    flush_text();
    DocItem item;
    item.kind = kind;
    item.name = name;
    item.lines = std::move(comment_);
    item.position = position;
    comment_.clear();
    documentation_.items.push_back(std::move(item));
    item_places_.push_back(add_name(name));
    return documentation_.items.back();
  }

  void mark_defaults() {
    const NameIndex index(names_);
    const std::vector<bool> reached = table_entries_.default_closure(index);
    for (std::size_t i = 0; i < documentation_.items.size(); ++i) {
      DocItem& item = documentation_.items[i];
      if (item.kind != ItemKind::text)
        item.enabled_by_default = reached[index.first_place(item_places_[i])];
    }
  }

  /// The features that are not documented, the optional dependencies that
  /// are not documented and that no feature enables as `dep:NAME`, the
  /// documented dependencies that a feature enables so, and the documented
  /// dependency tables that do not say `optional = true`. A dependency
  /// declared in several tables counts once, documented if it is anywhere.
  void find_findings() {
    std::vector<std::string_view> targets;  // NAME of every `dep:NAME` entry
    std::vector<std::string_view> enablers;
    table_entries_.for_each_entry([&](std::size_t key, std::string_view entry) {
      if (!starts_with(entry, "dep:")) return;
      targets.push_back(entry.substr(4));
      enablers.push_back(key == std::string_view::npos ? std::string_view("default") : names_[key]);
    });
    const NameIndex enabled_as_dep(targets);

    std::vector<std::string_view> dependencies;
    for (const Candidate& candidate : candidates_) {
      if (candidate.kind == ItemKind::dependency) dependencies.push_back(candidate.name);
    }
    const NameIndex dependency_index(dependencies);
    std::vector<bool> documented(dependencies.size(), false);
    std::vector<bool> reported(dependencies.size(), false);
    std::size_t place = 0;
    for (const Candidate& candidate : candidates_) {
      if (candidate.kind != ItemKind::dependency) continue;
      if (candidate.documented) documented[dependency_index.first_place(place)] = true;
      ++place;
    }

    place = 0;
    for (const Candidate& candidate : candidates_) {
      Finding finding;
      finding.kind = candidate.kind;
      finding.name = candidate.name;
      finding.position = candidate.position;
      if (candidate.kind == ItemKind::feature) {
        if (candidate.documented || candidate.name == "default" ||
            starts_with(candidate.name, "_")) {
          continue;
        }
        documentation_.findings.push_back(finding);
        continue;
      }
      const std::size_t first = dependency_index.first_place(place++);
      const auto enabler = enabled_as_dep.find(candidate.name);
      if (candidate.documented && candidate.own_table && !candidate.optional) {
        finding.reason = FindingReason::not_optional;
      } else if (!candidate.optional || candidate.dev || reported[first]) {
        continue;
      } else if (candidate.documented && enabler) {
        finding.reason = FindingReason::hidden_by_dep;
        finding.enabled_by = enablers[*enabler];
      } else if (!documented[first] && !enabler) {
        finding.reason = FindingReason::undocumented;
      } else {
        continue;
      }
      reported[first] = true;
      documentation_.findings.push_back(finding);
    }
  }

  std::string_view table_;                      // the current table, a view into the manifest
  bool in_features_ = false;                    // it is exactly `features`
  bool in_dependencies_ = false;                // it ends with `dependencies`
  bool in_dev_ = false;                         // it ends with `dev-dependencies`
  std::optional<std::size_t> table_candidate_;  // a `[...dependencies.NAME]` table's
  std::vector<std::string_view> comment_;       // the pending `##` lines
  std::vector<std::string_view> text_;          // the pending `#!` lines
  Position text_position_;
  Documentation documentation_;
  std::vector<std::size_t> item_places_;  // each item's name in names_
  std::vector<std::string_view> names_;   // keys of `features` and documented names
  FeatureTable table_entries_;
  std::vector<Candidate> candidates_;
  std::string joined_;  // the last value read from several lines
};

}  // namespace
}  // namespace engine

Result<Documentation> read_documentation(std::string_view manifest) {
  using namespace engine;
  Walk walk;
  ManifestLines lines(skip_byte_order_mark(manifest));
  while (const auto line = lines.next()) {
    const Position position{lines.line_number(), lines.column(*line)};
    if (auto failure = walk.take(*line, position, lines)) return std::move(*failure);
  }
  if (auto failure = walk.finish()) return std::move(*failure);
  return walk.take_documentation();
}

}  // namespace quillmark

// The walk over the manifest lines: table headers, `key = value` lines and
// doc lines, one at a time, each line seen once.

#include "manifest_walk.hpp"

#include <utility>

#include "lines.hpp"
#include "manifest_failures.hpp"
#include "name_index.hpp"
#include "values.hpp"

namespace quillmark::engine {
namespace {

/// Whether a table holds dev-dependencies, in either spelling cargo takes.
bool is_dev_table(std::string_view table) {
  return ends_with(table, "dev-dependencies") || ends_with(table, "dev_dependencies");
}

/// The working state of one walk over the manifest lines.
class Walk {
 public:
  Walk(std::string_view text, WalkDetails* details) : details_(details) {
    reading_.documentation.text = text;
    // Room for as many items, doc lines and names as a manifest documented
    // as densely as a short doc line over every short feature holds, so that
    // the arrays do not grow on manifests up to that density. Room that is
    // not used is never touched.
    const std::size_t expected = text.size() / 24 + 1;
    reading_.documentation.items.reserve(expected);
    reading_.documentation.lines.reserve(expected);
    reading_.names.reserve(expected);
    reading_.hashes.reserve(expected);
    reading_.is_list.reserve(expected);
    reading_.is_line_value.reserve(expected);
    reading_.is_item.reserve(expected);
  }

  /// Handles one line; `lines` is the cursor it came from, for values that
  /// go on over further lines.
  Result<void> take(std::string_view line, ManifestLines& lines) {
    if (details_ != nullptr) here_ = Position{lines.line_number(), lines.column(line)};
    const DocLine doc = doc_line(line);
    if (doc.marker != DocMarker::none) {
      if (!doc.is_doc) return {};
      if (doc.marker == DocMarker::text) return text_line(doc.text);
      comment_line(doc.text);
      return {};
    }
    if (line.front() == '[') return table_header(line);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) return key_value(line, equals, lines);
    return {};
  }

  /// Appends to `spans` where `part`, a view into the manifest, stands in
  /// it. The span is filled in where it stands: one made apart and copied
  /// in is read back whole right after its halves are written, which stalls
  /// the walk.
  void add_span(std::vector<TextSpan>& spans, std::string_view part) const {
    const TextSpan made = span_in(documentation().text, part);
    TextSpan& span = spans.emplace_back();
    span.offset = made.offset;
    span.size = made.size;
  }

  /// Ends the walk once the lines are used up.
  Result<void> finish() {
    if (auto closed = close_dependency_table(); !closed) return closed;
    if (comment_pending()) return comment_at_end(text(), last_doc_line());
    flush_text();
    return {};
  }

  Reading take_reading() {
    reading_.joined = std::move(joined_);
    return std::move(reading_);
  }

 private:
  Documentation& documentation() { return reading_.documentation; }
  const Documentation& documentation() const { return reading_.documentation; }
  std::string_view text() const { return reading_.documentation.text; }

  /// The doc line whose text, after its marker, is `text`: a view into the
  /// manifest, which holds the two bytes of the marker right before it.
  static std::string_view with_marker(std::string_view text) {
    return std::string_view(text.data() - 2, text.size() + 2);
  }

  /// The doc line added last.
  std::string_view last_doc_line() const {
    return with_marker(documentation().line(documentation().lines.size() - 1));
  }

  /// The first line of the pending `##` comment.
  std::string_view first_comment_line() const {
    return with_marker(documentation().line(documentation().lines.size() - comment_lines_));
  }

  bool comment_pending() const { return comment_lines_ > 0; }

  // The pending doc lines are the last ones of documentation().lines: first
  // the `#!` lines of a text block, then the `##` lines of a comment (a
  // `#!` line after a `##` one is a failure).

  Result<void> text_line(std::string_view text) {
    if (comment_pending()) {
      return comment_then_text(this->text(), with_marker(text), first_comment_line());
    }
    if (text_lines_ == 0) text_position_ = here_;
    add_span(documentation().lines, text);
    ++text_lines_;
    return {};
  }

  void comment_line(std::string_view text) {
    add_span(documentation().lines, text);
    ++comment_lines_;
  }

  Result<void> table_header(std::string_view line) {
    if (auto closed = close_dependency_table(); !closed) return closed;
    const std::size_t close = line.find(']', 1);
    if (close == std::string_view::npos) return header_not_closed(text(), line);
    table_ = trim(line.substr(1, close - 1));
    const std::string_view root = trim(table_.substr(0, table_.find('.')));
    if (root == "package") documentation().has_package = true;
    if (root == "workspace") documentation().has_workspace = true;
    in_features_ = table_ == "features";
    in_package_ = table_ == "package";
    in_dependencies_ = ends_with(table_, "dependencies");
    in_dev_ = in_dependencies_ && is_dev_table(table_);
    if (!comment_pending() && details_ == nullptr) return {};
    // A `[...dependencies.NAME]` table declares one dependency.
    const std::size_t dot = table_.rfind('.');
    const std::string_view owner =
        dot == std::string_view::npos ? std::string_view() : trim(table_.substr(0, dot));
    if (dot == std::string_view::npos || !ends_with(owner, "dependencies")) {
      if (comment_pending()) return not_a_feature(text(), line);
      return {};
    }
    DependencyTable& table = dependency_table_;
    table.open = true;
    table.name = header_name(trim(table_.substr(dot + 1)));
    table.documented = comment_pending();
    table.optional = false;
    if (details_ != nullptr) {
      table.candidate = details_->candidates.size();
      details_->candidates.push_back(
          Candidate::dependency_table(table.name, here_, table.documented, is_dev_table(owner)));
    }
    if (table.documented) {
      table.header = line;
      document_dependency(table.name);
    }
    return {};
  }

  /// Ends the dependency's own table that is being read, if any: whether it
  /// made the dependency optional is known now.
  Result<void> close_dependency_table() {
    DependencyTable& table = dependency_table_;
    if (!table.open) return {};
    table.open = false;
    if (table.candidate != std::string_view::npos) {
      details_->candidates[table.candidate].optional = table.optional;
      table.candidate = std::string_view::npos;
    }
    if (!table.documented) return {};
    return require_optional(table.name, table.optional, table.header);
  }

  /// A documented dependency must be optional: cargo makes a feature of an
  /// optional dependency only. Decided here for both forms, the inline value
  /// and the dependency's own table; `place` is the line's part to point at,
  /// the key or the table's header.
  Result<void> require_optional(std::string_view name, bool optional,
                                std::string_view place) const {
    if (optional) return {};
    return dependency_not_optional(text(), name, place);
  }

  Result<void> key_value(std::string_view line, std::size_t equals, ManifestLines& lines) {
    const std::string_view key = key_name(trim(line.substr(0, equals)));
    const std::string_view first = line.substr(equals + 1);
    Unbalanced fault;
    const auto value = get_balanced(first, lines, joined_, &fault);
    if (!value) return value_unbalanced(text(), key, trim_start(first), value.error(), fault);
    if (in_features_) {
      const bool line_value =
          value.value().data() == first.data() && value.value().size() == first.size();
      if (auto listed = add_list(key, value.value(), line_value, trim_start(first)); !listed) {
        return listed;
      }
    }
    if (in_package_) package_key(trim(line.substr(0, equals)), value.value());
    if (dependency_table_.open && key_declares_optional(key, value.value())) {
      dependency_table_.optional = true;
    }
    if (details_ != nullptr && in_dependencies_) note_dependency(key, value.value());
    if (!comment_pending()) return {};
    return document_key(key, value.value());
  }

  /// Keeps the value of the package's `readme`, which names its README.
  void package_key(std::string_view key, std::string_view value) {
    if (key_name(key) == "readme") {
      documentation().readme_value = std::string(trim(value));
    } else if (starts_with(key, "readme") && starts_with(trim(key.substr(6)), ".")) {
      documentation().readme_value = "{ workspace = true }";
    }
  }

  /// Reads a value of the `features` table, which must be a list, and keeps
  /// its key for the default closure; `line_value` tells whether the value
  /// is all the rest of the key's line, and `opens` is where it begins in the
  /// manifest.
  Result<void> add_list(std::string_view key, std::string_view value, bool line_value,
                        std::string_view opens) {
    auto entries = parse_feature_deps(value);
    if (!entries) return feature_not_a_list(text(), key, opens);
    add_name(key, true, line_value);
    if (details_ == nullptr) return {};
    if (key != "default") {
      details_->candidates.push_back(Candidate::feature(key, here_, comment_pending()));
    }
    while (const auto entry = entries->next()) {
      if (starts_with(*entry, "dep:")) {
        std::string& targets = details_->dep_target_text;
        const std::string_view target = entry->substr(4);
        details_->dep_targets.push_back({static_cast<std::uint32_t>(targets.size()),
                                         static_cast<std::uint32_t>(target.size())});
        targets.append(target);
        details_->dep_enablers.push_back(key);
      }
      if (comment_pending()) details_->details.entries.emplace_back(*entry);
    }
    return {};
  }

  /// Notes a key of a dependency table for the findings.
  void note_dependency(std::string_view key, std::string_view value) {
    const bool optional = declares_optional(value);
    if (optional || comment_pending()) {
      details_->candidates.push_back(
          Candidate::inline_dependency(key, here_, comment_pending(), optional, in_dev_));
    }
  }

  /// Documents the key with the pending comment, where that can be done.
  Result<void> document_key(std::string_view key, std::string_view value) {
    if (in_dependencies_) {
      if (auto optional = require_optional(key, declares_optional(value), key); !optional) {
        return optional;
      }
      document_dependency(key);
      return {};
    }
    if (!in_features_) {
      std::string comment;
      const std::size_t lines = documentation().lines.size();
      for (std::size_t i = lines - comment_lines_; i < lines; ++i) {
        comment.append(" ").append(documentation().line(i)).append("\n");
      }
      return comment_above_key(text(), key, trim(comment));
    }
    document(ItemKind::feature);  // its list's key, added last, names it for the closure
    return {};
  }

  void document_dependency(std::string_view name) {
    add_name(name, false);
    document(ItemKind::dependency);
  }

  /// Adds a name for the default closure, hashed while its text is at hand.
  void add_name(std::string_view name, bool is_list, bool line_value = false) {
    add_span(reading_.names, name);
    reading_.hashes.push_back(hash_name(name));
    reading_.is_list.push_back(is_list);
    reading_.is_line_value.push_back(line_value);
    reading_.is_item.push_back(false);
  }

  /// Appends the free text gathered so far, if any, as an item.
  void flush_text() {
    if (text_lines_ == 0) return;
    pending_begin_ += text_lines_;
    text_lines_ = 0;
    documentation().items.push_back(
        {ItemKind::text, false, {}, static_cast<std::uint32_t>(pending_begin_)});
    if (details_ != nullptr) {
      Details& details = details_->details;
      details.positions.push_back(text_position_);
      details.entries_end.push_back(details.entries_end.empty() ? 0 : details.entries_end.back());
    }
  }

  /// Appends a documented item, named by the last name added, that takes
  /// over the pending comment.
  void document(ItemKind kind) {
    reading_.is_item[reading_.names.size() - 1] = true;
    flush_text();
    pending_begin_ += comment_lines_;
    comment_lines_ = 0;
    documentation().items.push_back(
        {kind, false, reading_.names.back(), static_cast<std::uint32_t>(pending_begin_)});
    if (details_ != nullptr) {
      Details& details = details_->details;
      details.positions.push_back(here_);
      details.entries_end.push_back(details.entries.size());
    }
  }

  WalkDetails* details_;  // null unless the details are gathered
  Reading reading_;
  std::string_view table_;        // the current table, a view into the manifest
  bool in_features_ = false;      // it is exactly `features`
  bool in_package_ = false;       // it is exactly `package`
  bool in_dependencies_ = false;  // it ends with `dependencies`
  bool in_dev_ = false;           // it holds dev-dependencies
  /// The `[...dependencies.NAME]` table being read: followed when it is
  /// documented, or for the details.
  struct DependencyTable {
    bool open = false;
    bool documented = false;
    bool optional = false;  // one of its keys so far makes the dependency optional
    std::string_view name;
    std::string_view header;  // its header line, which its failure points at (when documented)
    std::size_t candidate = std::string_view::npos;  // its candidate, with details
  };
  DependencyTable dependency_table_;
  std::size_t pending_begin_ = 0;  // where the pending doc lines begin
  std::size_t text_lines_ = 0;     // pending `#!` lines
  std::size_t comment_lines_ = 0;  // pending `##` lines, after those
  Position here_;                  // where the line being taken begins (with details)
  Position text_position_;         // where the pending text begins (with details)
  std::string joined_;             // the last value read from several lines
};

}  // namespace

Result<Reading> walk_manifest(std::string_view text, WalkDetails* details) {
  Walk walk(text, details);
  ManifestLines lines(text);
  for (std::string_view line = lines.next(); !line.empty(); line = lines.next()) {
    if (auto taken = walk.take(line, lines); !taken) return std::move(taken).failure();
  }
  if (auto finished = walk.finish(); !finished) return std::move(finished).failure();
  return walk.take_reading();
}

}  // namespace quillmark::engine

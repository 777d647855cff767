// What a manifest documents, read once and kept as data: the documented
// features and optional dependencies with the free text between them. The
// Markdown of the macro is one rendering of it; the command renders it as
// JSON and as lint warnings too, with details (positions, list entries, the
// items left undocumented) read again from the text when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/result.hpp"

namespace quillmark {

/// A place in the manifest: the 1-based line, and the 1-based column counted
/// in characters.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
};

/// A run of the manifest text: where it begins and how many bytes it holds.
/// The documentation keeps one for every doc line and every name, so they
/// are 32 bits wide, and a manifest must be smaller than 4 GiB.
struct TextSpan {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

/// The text that `span` stands for in `text`.
inline std::string_view view_in(std::string_view text, TextSpan span) {
  return std::string_view(text.data() + span.offset, span.size);
}

/// Where `part`, a view into `text`, stands in it.
inline TextSpan span_in(std::string_view text, std::string_view part) {
  return {static_cast<std::uint32_t>(part.data() - text.data()),
          static_cast<std::uint32_t>(part.size())};
}

/// The largest manifest, in bytes, that the documentation can view, and the
/// failure of a larger one.
constexpr std::uint64_t kMaxManifestSize = UINT32_MAX;
constexpr const char* kManifestTooLarge = "Manifest too large: it must be smaller than 4 GiB";

enum class ItemKind : std::uint8_t { feature, dependency, text };

/// One documented feature or optional dependency, or one block of free text.
struct DocItem {
  ItemKind kind = ItemKind::feature;
  /// Whether `default` enables it, directly or through other features.
  bool enabled_by_default = false;
  /// Where the feature's or dependency's name stands in the manifest; empty
  /// for text.
  TextSpan name;
  /// Where its doc lines end in Documentation::lines; they begin where the
  /// previous item's end.
  std::uint32_t lines_end = 0;
};

/// The documentation of a manifest. Everything in it views the manifest text,
/// which must outlive it.
struct Documentation {
  /// The manifest as read, without the byte order mark it may begin with.
  std::string_view text;
  /// The items, in manifest order.
  std::vector<DocItem> items;
  /// The doc lines of all items, in order: the text after `##` (or, for a
  /// text block, after `#!`) of each, empty for a bare marker, otherwise
  /// starting with its space.
  std::vector<TextSpan> lines;
  /// Whether the manifest has a `[package]` table (or one below it, such
  /// as `[package.metadata]`), and a `[workspace]` table.
  bool has_package = false;
  bool has_workspace = false;
  /// The value of the `[package]` table's `readme` key as written (trimmed,
  /// comments cut), "{ workspace = true }" for `readme.workspace = true`,
  /// and empty when there is no such key.
  std::string readme_value;

  /// A workspace's root manifest without a package of its own.
  bool is_virtual() const { return has_workspace && !has_package; }

  /// The text that `span` stands for.
  std::string_view view(TextSpan span) const { return view_in(text, span); }

  /// The name of item `item`; empty for text.
  std::string_view name(std::size_t item) const { return view(items[item].name); }

  /// Doc line `line` (an index in `lines`).
  std::string_view line(std::size_t line) const { return view(lines[line]); }

  /// The index in `lines` of the first doc line of item `item`.
  std::size_t lines_begin(std::size_t item) const {
    return item == 0 ? 0 : items[item - 1].lines_end;
  }
};

/// Reads a manifest, with the failures of process_toml, and fails for a
/// manifest larger than kMaxManifestSize. The result views the text, which
/// must outlive it.
Result<Documentation> read_documentation(std::string_view manifest);

/// Why an item shows up among the findings.
enum class FindingReason {
  undocumented,   ///< a public feature or optional dependency without `##`
  hidden_by_dep,  ///< a documented dependency that a feature enables as `dep:NAME`
};

struct Finding {
  FindingReason reason = FindingReason::undocumented;
  ItemKind kind = ItemKind::feature;  ///< feature or dependency
  std::string_view name;
  Position position;
  /// For hidden_by_dep: the feature whose list names `dep:NAME`.
  std::string_view enabled_by;
};

/// What only the JSON and the lint need, read from the manifest text again.
struct Details {
  /// Where each item stands: its key, the `[` of its table header, or a text
  /// block's first line.
  std::vector<Position> positions;
  /// The entries of the lists of all documented features, each list in
  /// order, as written but for their quotes.
  std::vector<std::string> entries;
  /// Where each item's entries end in `entries`; they begin where the
  /// previous item's end. Only features have entries.
  std::vector<std::size_t> entries_end;
  /// The features and optional dependencies that want documentation, and
  /// the documented items that cargo does not take for features, in
  /// manifest order.
  std::vector<Finding> findings;

  /// The index in `entries` of the first entry of item `item`.
  std::size_t entries_begin(std::size_t item) const {
    return item == 0 ? 0 : entries_end[item - 1];
  }
};

/// Reads the details of a documentation that read_documentation() gave, with
/// its failures for a text it could not read. The result views the manifest
/// text too.
Result<Details> read_details(const Documentation& documentation);

/// The Markdown that process_toml gives for the documentation, with `label`
/// (which holds "{feature}") showing each name.
std::string render_markdown(const Documentation& documentation, std::string_view label);

/// The label the Markdown shows a name with when none is given.
constexpr std::string_view kDefaultFeatureLabel = "**`{feature}`**";

/// Returns a text block as the Markdown shows it: each of its lines and a
/// line feed.
std::string text_markdown(const Documentation& documentation, std::size_t item);

/// Returns where the doc lines that the bullet of item `item` shows end in
/// Documentation::lines: after its last line with text.
std::size_t description_end(const Documentation& documentation, std::size_t item);

/// Returns an item's documentation as written: of each line the text after
/// `## ` (nothing for a bare `##`), one line feed between lines, trailing
/// white space removed.
std::string description_of(const Documentation& documentation, std::size_t item);

}  // namespace quillmark

// What a manifest documents, read once and kept as data: the documented
// features and optional dependencies with the free text between them, and the
// items it leaves undocumented. The Markdown of the macro is one rendering of
// it; the command renders it as JSON and as lint warnings too.
#pragma once

#include <cstddef>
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

enum class ItemKind { feature, dependency, text };

/// One documented feature or optional dependency, or one block of free text.
/// The views point into the manifest text that was read.
struct DocItem {
  ItemKind kind = ItemKind::feature;
  /// The feature's or dependency's name; empty for text.
  std::string_view name;
  /// The text after `##` (or, for a text block, after `#!`) of each doc line,
  /// in order: empty for a bare marker, otherwise starting with its space.
  std::vector<std::string_view> lines;
  /// Whether `default` enables it, directly or through other features.
  bool enabled_by_default = false;
  /// The key, the `[` of the table header, or a text block's first line.
  Position position;
  /// A feature's list, entry by entry, with their quotes stripped.
  std::vector<std::string> enables;
};

/// Why an item shows up among the findings.
enum class FindingReason {
  undocumented,   ///< a public feature or optional dependency without `##`
  hidden_by_dep,  ///< a documented dependency that a feature enables as `dep:NAME`
  not_optional,   ///< a documented `[...dependencies.NAME]` table without `optional = true`
};

struct Finding {
  FindingReason reason = FindingReason::undocumented;
  ItemKind kind = ItemKind::feature;  ///< feature or dependency
  std::string_view name;
  Position position;
  /// For hidden_by_dep: the feature whose list names `dep:NAME`.
  std::string_view enabled_by;
};

struct Documentation {
  std::vector<DocItem> items;     ///< in manifest order
  std::vector<Finding> findings;  ///< in manifest order
};

/// Reads a manifest, with the failures of process_toml. The result views the
/// text, which must outlive it.
Result<Documentation> read_documentation(std::string_view manifest);

/// The Markdown that process_toml gives for the documentation, with `label`
/// (which holds "{feature}") showing each name.
std::string render_markdown(const Documentation& documentation, std::string_view label);

/// The label the Markdown shows a name with when none is given.
constexpr std::string_view kDefaultFeatureLabel = "**`{feature}`**";

/// Appends a text block as the Markdown shows it: each of its lines and a
/// line feed.
void append_text_markdown(std::string& out, const DocItem& item);

/// An item's documentation as written: of each line the text after `## `
/// (nothing for a bare `##`), one line feed between lines, trailing white
/// space removed.
std::string description_of(const DocItem& item);

}  // namespace quillmark

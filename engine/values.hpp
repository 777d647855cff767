// Readers for the right-hand side of a `key = value` manifest line: the value
// itself, which may run over several lines, and a feature's list of names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lines.hpp"
#include "quillmark/result.hpp"

namespace quillmark::engine {

/// Collects a value that starts with `first` (the text after the `=`, as it
/// stands) and goes on over further lines of `lines` while a `[` or `{` is
/// open. Brackets inside a quoted run (opened by `"`, closed by `"` or `'`)
/// and bytes after a backslash do not count, and a `#` outside a quoted run
/// cuts the rest of its line. The pieces are joined without line feeds.
/// Fails with "unbalanced source" on a `]` or `}` that closes nothing, or
/// when the lines run out while something is still open.
Result<std::string> get_balanced(std::string_view first, ManifestLines& lines);

/// Reads a feature's value, a bracketed list, into its entries: the pieces
/// between commas, trimmed and stripped of surrounding quotes, empty ones
/// dropped. Fails with "Parse error while parsing dependency {key}" when the
/// value is no bracketed list.
Result<std::vector<std::string>> parse_feature_deps(std::string_view value, std::string_view key);

}  // namespace quillmark::engine

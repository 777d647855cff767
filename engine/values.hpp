// Readers for a `key = value` manifest line and a table header: the name a
// key or a header stands for, the value, which may run over several lines, a
// feature's list of names, and whether a dependency's value makes it optional.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lines.hpp"
#include "quillmark/result.hpp"

namespace quillmark::engine {

/// Returns the name a key stands for: the text inside the quotes of a
/// literal key ('…'), otherwise the key without the `"` characters at either
/// end. The result is always a view into `key`.
std::string_view key_name(std::string_view key);

/// Returns the name the last part of a table header stands for: the text
/// inside the quotes when it is a quoted key ("…" or '…'), otherwise the
/// part itself.
std::string_view header_name(std::string_view part);

/// Whether a dependency's value is an inline table that says
/// `optional = true`: `optional` as a key of the table itself (at the start
/// of its contents or after a `,`, outside strings and nested tables and
/// arrays), followed by `=` and a value that begins with "true".
bool declares_optional(std::string_view value);

/// Collects a value that starts with `first` (the text after the `=`, as it
/// stands) and goes on over further lines of `lines` while a `[` or `{` or a
/// multi-line string is open. Brackets inside a string do not count, nor
/// does the byte after a backslash, and a `#` outside a string cuts the rest
/// of its line. Strings open and close as string_at() and string_close()
/// say. A one-line string left open at the end of a line goes on over the
/// next while a bracket is open. The lines inside a multi-line string are
/// taken as they are, blank and `#` lines included, each after a line feed;
/// other pieces are joined without line feeds. Fails with "unbalanced source"
/// on a `]` or `}` that closes nothing, or when the lines run out while
/// something is still open.
///
/// A value that ends on its first line is a view into `first`. One that goes
/// on over further lines is joined in `joined`, whose content it replaces, and
/// is a view of it, valid until `joined` changes.
Result<std::string_view> get_balanced(std::string_view first, ManifestLines& lines,
                                      std::string& joined);

/// The entries of a feature's value list, read one at a time: the pieces
/// between commas, trimmed and stripped of surrounding quotes, empty ones
/// dropped. The views point into the value.
class FeatureDeps {
 public:
  /// `inner` is the text between the list's brackets.
  explicit FeatureDeps(std::string_view inner) : rest_(inner) {}

  /// The next entry, or nothing once the list is used up.
  std::optional<std::string_view> next();

 private:
  std::string_view rest_;  // the pieces not read yet
  bool done_ = false;      // the last piece has been read
};

/// Reads a feature's value, a bracketed list, into its entries. Fails with
/// "Parse error while parsing dependency {key}" when the value is no
/// bracketed list.
Result<FeatureDeps> parse_feature_deps(std::string_view value, std::string_view key);

}  // namespace quillmark::engine

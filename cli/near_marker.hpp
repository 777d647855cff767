// Lines that come close to a README section's marker without being one: the
// marker spelled with other case, spaces or dashes, or indented so far that
// Markdown reads it as code. A missing marker's message names the first such
// line, so that the mistake shows where it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark::cli {

/// Whether `trimmed` (a line without the blanks around it) is `marker` once
/// the case of letters, spaces and `-` are set aside.
bool close_to_marker(std::string_view trimmed, std::string_view marker);

/// The first line of a file that comes close to one marker.
class NearMarker {
 public:
  /// Reads a line that is not that marker: `trimmed` is its text without the
  /// blanks around it, `indented` whether it is indented four columns or more.
  void read(std::size_t line, std::string_view trimmed, bool indented, std::string_view marker);

  /// A line that says which line comes close and how to make it the marker,
  /// with a line feed before it; empty when no line came close.
  std::string help(std::string_view marker) const;

 private:
  std::size_t line_ = 0;
  std::string_view text_;
  bool spelled_ = false;  ///< spelled otherwise, not only indented
  bool indented_ = false;
};

}  // namespace quillmark::cli

// The feature section of a README: the lines between `<!-- quillmark start -->`
// and `<!-- quillmark end -->`, found outside fenced code blocks, replaced
// with the Markdown list, and the difference between what it holds and what
// it should hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark::cli {

constexpr std::string_view kStartMarker = "<!-- quillmark start -->";
constexpr std::string_view kEndMarker = "<!-- quillmark end -->";

/// Where the section stands in the file's bytes.
struct Section {
  std::size_t begin = 0;       ///< the first byte after the start marker's line
  std::size_t end = 0;         ///< the first byte of the end marker's line
  std::size_t first_line = 0;  ///< the 1-based number of the section's first line
  bool crlf = false;           ///< the start marker's line ends with CR LF
};

/// Finds the one section of a file; fails with a message that says which
/// marker is missing, misplaced or repeated, and how to mend it.
Result<Section> find_section(std::string_view file);

/// The section's new content: the Markdown, ending with a line feed, in the
/// file's line endings.
std::string section_content(std::string_view markdown, bool crlf);

/// The file with the section's content replaced.
std::string replace_section(std::string_view file, const Section& section,
                            std::string_view content);

/// The lines that differ between the section as it stands and as it should
/// be, in the form `rustfmt --check` prints: under "Diff in FILE at line N:",
/// lines to remove prefixed `-`, lines to add `+`, up to three lines of
/// context around them prefixed with a space. Empty when they are the same.
std::string section_diff(std::string_view file_name, const Section& section,
                         std::string_view old_content, std::string_view new_content);

}  // namespace quillmark::cli

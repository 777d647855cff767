// The feature section of a README: the lines between `<!-- quillmark start -->`
// and `<!-- quillmark end -->`, found outside code blocks, replaced
// with the Markdown list, and the difference between what it holds and what
// it should hold. Every function reads the text line by line as it goes, so
// that time and memory do not grow with the number of lines beyond the text
// itself.
#pragma once

#include <cstddef>
#include <optional>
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

/// Returns a line without the blanks (space, tab, CR, form feed, vertical
/// tab) around it, as the section's reader compares lines.
std::string_view trim_blanks(std::string_view text);

/// Finds the one section of a file; fails with a message that says which
/// marker is missing, misplaced or repeated, and how to mend it. A UTF-8
/// byte order mark at the start of the file is not part of its first line.
///
/// A marker is a line that holds one, blanks aside, indented less than four
/// columns, outside fenced code blocks. The fences are read as CommonMark
/// reads them at the top level: up to three columns of indentation, three or
/// more backticks or tildes, an info string that after backticks holds no
/// backtick; closed by a run of the same character at least as long,
/// indented less than four columns, with nothing after it but spaces and
/// tabs. A line indented four columns or more is neither a fence nor a
/// marker: at the top level it is indented code, or continues a paragraph.
/// List items and block quotes are read by the same rules, not from their
/// own margins.
Result<Section> find_section(std::string_view file);

/// Whether a line of `file` outside code blocks is a start or end marker:
/// a file without one has no section to keep, rather than a broken one.
bool has_marker(std::string_view file);

/// The section's new content: the Markdown, ending with a line feed, in the
/// file's line endings.
std::string section_content(std::string_view markdown, bool crlf);

/// Whether the file, with the section's content replaced by `content`, still
/// has one section, in the same place and holding exactly `content`, and no
/// line of `content` outside a fenced code block holds a marker, however far
/// indented (in a list item, such a line may be one). The replaced file is
/// read without being built.
bool reads_back(std::string_view file, const Section& section, std::string_view content);

/// A line of a section's content that would break the section once written.
struct ContentFault {
  enum class Kind {
    marker,      ///< the line reads as a start or end marker
    open_fence,  ///< the line opens a code block that nothing in the content closes
  };
  Kind kind = Kind::marker;
  std::size_t line = 0;   ///< the 0-based number of the line in the content
  std::string_view text;  ///< the line, without its line ending
  /// For open_fence: the fence as written (its backticks or tildes).
  std::string_view fence;
};

/// The first line of `content` that would break a section holding it, if any:
/// `reads_back` is false exactly when there is one.
std::optional<ContentFault> first_content_fault(std::string_view content);

}  // namespace quillmark::cli

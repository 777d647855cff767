#include "readme_section.hpp"

#include <algorithm>

#include "code_span.hpp"
#include "near_marker.hpp"
#include "text_lines.hpp"

namespace quillmark::cli {
namespace {

// The code blocks are read as CommonMark reads them at the top level of a
// document. Inside list items and block quotes, where indentation counts from
// the container, the same top-level rules apply: a fence or a marker there
// indented four columns or more from the margin reads as code, and a line
// that starts with `>` or a list marker is neither.

/// The columns of indentation at the start of a line (a tab reaching the
/// next multiple of four), and where its first other character is.
struct Indent {
  std::size_t columns = 0;
  std::size_t end = 0;
};

Indent indent_of(std::string_view line) {
  Indent indent;
  for (; indent.end < line.size(); ++indent.end) {
    if (line[indent.end] == ' ') {
      ++indent.columns;
    } else if (line[indent.end] == '\t') {
      indent.columns += 4 - indent.columns % 4;
    } else {
      break;
    }
  }
  return indent;
}

/// Lines indented this far are never a fence or a marker: at the top level
/// they are indented code, or continue a paragraph.
constexpr std::size_t kCodeIndent = 4;

/// The run of three or more backticks or tildes that starts `text`, or empty.
std::string_view fence_run(std::string_view text) {
  if (text.empty() || (text[0] != '`' && text[0] != '~')) return {};
  const std::size_t length = std::min(text.find_first_not_of(text[0]), text.size());
  return length < 3 ? std::string_view() : text.substr(0, length);
}

/// The fence that a line outside a code block opens, or empty: up to three
/// columns of indentation, three or more backticks or tildes, then an info
/// string, which after backticks may not hold a backtick (the line is then
/// inline code).
std::string_view opening_fence(std::string_view line) {
  const Indent indent = indent_of(line);
  if (indent.columns >= kCodeIndent) return {};
  const std::string_view fence = fence_run(line.substr(indent.end));
  if (fence.empty()) return {};
  const std::string_view info = line.substr(indent.end + fence.size());
  if (fence[0] == '`' && info.find('`') != std::string_view::npos) return {};
  return fence;
}

/// Whether a line closes the code block that `open` opened: up to three
/// columns of indentation, a run of the same character at least as long,
/// then nothing but spaces and tabs.
bool closes(std::string_view line, std::string_view open) {
  const Indent indent = indent_of(line);
  if (indent.columns >= kCodeIndent) return false;
  const std::string_view fence = fence_run(line.substr(indent.end));
  if (fence.size() < open.size() || fence[0] != open[0]) return false;
  const std::string_view rest = line.substr(indent.end + fence.size());
  return rest.find_first_not_of(" \t") == std::string_view::npos;
}

/// How a line reads outside the section's markers.
enum class LineKind {
  code,      ///< in a fenced code block, or a fence
  indented,  ///< indented four columns or more, outside a fenced code block
  other,     ///< anything else: a marker, if it reads as one
};

/// Follows the fenced code blocks of a text, line by line: inside one, marker
/// lines are text.
class CodeBlocks {
 public:
  /// Reads the next line.
  LineKind read(std::string_view line) {
    if (!open_.empty()) {
      if (closes(line, open_)) open_ = {};
      return LineKind::code;
    }
    if (indent_of(line).columns >= kCodeIndent) return LineKind::indented;
    open_ = opening_fence(line);
    return open_.empty() ? LineKind::other : LineKind::code;
  }

  /// The fence of the code block the text is in; empty outside one.
  std::string_view open() const { return open_; }

 private:
  std::string_view open_;
};

bool is_marker(std::string_view line) {
  const std::string_view trimmed = trim_blanks(line);
  return trimmed == kStartMarker || trimmed == kEndMarker;
}

/// Reads a file line by line for its markers.
class SectionScan {
 public:
  /// Whether a marker line has been read.
  bool saw_marker() const { return start_line_ != 0 || end_line_ != 0 || !failure_.empty(); }

  /// Reads the next line, `text` without its line ending. Returns false once
  /// a marker repeats: the file then has no usable section, whatever follows.
  bool read(std::string_view text, std::size_t begin, std::size_t next, bool crlf) {
    ++number_;
    const LineKind kind = blocks_.read(text);
    if (kind == LineKind::code) return true;
    const std::string_view trimmed = trim_blanks(text);
    const bool indented = kind == LineKind::indented;
    near_start_.read(number_, trimmed, indented, kStartMarker);
    near_end_.read(number_, trimmed, indented, kEndMarker);
    if (indented) return true;
    if (trimmed == kStartMarker) {
      if (start_line_ != 0) return repeated(kStartMarker, start_line_);
      start_line_ = number_;
      section_.begin = next;
      section_.first_line = number_ + 1;
      section_.crlf = crlf;
    } else if (trimmed == kEndMarker) {
      if (end_line_ != 0) return repeated(kEndMarker, end_line_);
      end_line_ = number_;
      section_.end = begin;
    }
    return true;
  }

  Result<Section> result() const {
    if (!failure_.empty()) return fail(failure_);
    const std::string start = code_span(kStartMarker);
    const std::string end = code_span(kEndMarker);
    if (start_line_ == 0 && end_line_ == 0) {
      return fail("no " + start + " line; add one, and an " + end +
                  " line after it, where the feature list should go" +
                  near_start_.help(kStartMarker) + near_end_.help(kEndMarker));
    }
    if (start_line_ == 0) {
      return fail("no " + start + " line; add one before the " + end + " line (line " +
                  std::to_string(end_line_) + ")" + near_start_.help(kStartMarker));
    }
    if (end_line_ == 0) {
      return fail("no " + end + " line; add one after the " + start + " line (line " +
                  std::to_string(start_line_) + "), where the feature list should end" +
                  near_end_.help(kEndMarker));
    }
    if (end_line_ < start_line_) {
      return fail(end + " (line " + std::to_string(end_line_) + ") comes before " + start +
                  " (line " + std::to_string(start_line_) + "); put the start marker first");
    }
    return section_;
  }

 private:
  bool repeated(std::string_view marker, std::size_t first) {
    failure_ = code_span(marker) + " appears more than once (lines " + std::to_string(first) +
               " and " + std::to_string(number_) + "); keep one of them";
    return false;
  }

  CodeBlocks blocks_;
  NearMarker near_start_;
  NearMarker near_end_;
  std::size_t number_ = 0;
  std::size_t start_line_ = 0;
  std::size_t end_line_ = 0;
  Section section_;
  std::string failure_;
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

/// Feeds the lines of `text` to the scan, their positions shifted by
/// `offset`. Returns false when the scan stopped.
bool scan_lines(SectionScan& scan, std::string_view text, std::size_t offset) {
  for (std::size_t at = 0; at < text.size();) {
    const Line line = line_at(text, at);
    std::string_view words = line.text;
    if (offset == 0 && at == 0 && words.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      words.remove_prefix(kByteOrderMark.size());
    }
    if (!scan.read(words, offset + line.begin, offset + line.next, line.ending == Ending::crlf)) {
      return false;
    }
    at = line.next;
  }
  return true;
}

/// Whether a line of `content` outside its fenced code blocks reads as a
/// marker once its indentation of four columns or more is set aside. The
/// section's reader takes no such line for a marker, but the content is a
/// list, and inside a list item the indentation counts from the item.
bool has_indented_marker(std::string_view content) {
  CodeBlocks blocks;
  for (std::size_t at = 0; at < content.size();) {
    const Line line = line_at(content, at);
    at = line.next;
    if (blocks.read(line.text) == LineKind::indented && is_marker(line.text)) return true;
  }
  return false;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  const auto is_blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

Result<Section> find_section(std::string_view file) {
  SectionScan scan;
  scan_lines(scan, file, 0);
  return scan.result();
}

bool has_marker(std::string_view file) {
  SectionScan scan;
  scan_lines(scan, file, 0);
  return scan.saw_marker();
}

std::string section_content(std::string_view markdown, bool crlf) {
  std::string content;
  for (const char c : markdown) {
    if (c == '\n' && crlf) content += '\r';
    content += c;
  }
  if (!markdown.empty() && markdown.back() != '\n') content.append(crlf ? "\r\n" : "\n");
  return content;
}

bool reads_back(std::string_view file, const Section& section, std::string_view content) {
  // Content that does not end its last line would join the end marker's line.
  if (!content.empty() && content.back() != '\n') return false;
  SectionScan scan;
  const bool read = scan_lines(scan, file.substr(0, section.begin), 0) &&
                    scan_lines(scan, content, section.begin) &&
                    scan_lines(scan, file.substr(section.end), section.begin + content.size());
  if (!read || has_indented_marker(content)) return false;
  const Result<Section> found = scan.result();
  return found && found.value().begin == section.begin &&
         found.value().end == section.begin + content.size();
}

std::optional<ContentFault> first_content_fault(std::string_view content) {
  CodeBlocks blocks;
  ContentFault opening{ContentFault::Kind::open_fence, 0, {}, {}};
  std::size_t number = 0;
  for (std::size_t at = 0; at < content.size(); ++number) {
    const Line line = line_at(content, at);
    at = line.next;
    const bool was_open = !blocks.open().empty();
    if (blocks.read(line.text) != LineKind::code) {
      // Indented or not: the content is a list, and in a list item a line
      // indented from the margin may still read as a marker.
      if (is_marker(line.text)) {
        return ContentFault{ContentFault::Kind::marker, number, line.text, {}};
      }
    } else if (!was_open && !blocks.open().empty()) {
      opening = {ContentFault::Kind::open_fence, number, line.text, blocks.open()};
    }
  }
  if (!blocks.open().empty()) return opening;
  return std::nullopt;
}

}  // namespace quillmark::cli

#include "readme_section.hpp"

#include <algorithm>
#include <vector>

#include "line_diff.hpp"
#include "near_marker.hpp"
#include "terminal_text.hpp"

#include "code_span.hpp"

namespace quillmark::cli {
namespace {

enum class Ending { none, lf, crlf };

/// One line of a text: where it starts, where the next one starts, and its
/// text without the line ending.
struct Line {
  std::string_view text;
  std::size_t begin = 0;
  std::size_t next = 0;
  Ending ending = Ending::none;
};

/// The line that starts at `begin`, which must be less than `text.size()`.
Line line_at(std::string_view text, std::size_t begin) {
  const std::size_t feed = text.find('\n', begin);
  if (feed == std::string_view::npos) {
    return {text.substr(begin), begin, text.size(), Ending::none};
  }
  const bool crlf = feed > begin && text[feed - 1] == '\r';
  const std::size_t end = crlf ? feed - 1 : feed;
  return {text.substr(begin, end - begin), begin, feed + 1, crlf ? Ending::crlf : Ending::lf};
}

/// The line that ends at `end` (just after its line feed, or at the end of
/// the text), which must be greater than 0.
Line line_before(std::string_view text, std::size_t end) {
  const std::size_t last = end - 1;
  const std::size_t search = text[last] == '\n' ? last : end;
  const std::size_t feed = search == 0 ? std::string_view::npos : text.rfind('\n', search - 1);
  return line_at(text, feed == std::string_view::npos ? 0 : feed + 1);
}

/// The whole of a line, its ending included.
std::string_view whole(std::string_view text, const Line& line) {
  return text.substr(line.begin, line.next - line.begin);
}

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

/// Collects output in pieces of a useful size.
class DiffWriter {
 public:
  explicit DiffWriter(const DiffOutput& output) : output_(output) {}
  ~DiffWriter() { flush(); }
  DiffWriter(const DiffWriter&) = delete;
  DiffWriter& operator=(const DiffWriter&) = delete;

  void put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kPiece) flush();
  }

  /// A line of a file, shown as a terminal can show it; a CR of its ending
  /// shows as `\r` where the endings differ.
  void line(char mark, const Line& line, bool visible_endings) {
    buffer_ += mark;
    append_terminal_safe(buffer_, line.text);
    if (visible_endings && line.ending == Ending::crlf) buffer_.append("\\r");
    put("\n");
  }

  void flush() {
    if (buffer_.empty()) return;
    output_(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  const DiffOutput& output_;
  std::string buffer_;
};

/// Which line endings the lines of `text` in [begin, end) have, as a bit set.
unsigned endings_in(std::string_view text, std::size_t begin, std::size_t end) {
  unsigned seen = 0;
  for (std::size_t at = begin; at < end;) {
    const Line line = line_at(text, at);
    seen |= 1u << static_cast<unsigned>(line.ending);
    at = line.next;
  }
  return seen;
}

std::string endings_name(unsigned seen) {
  std::string name;
  const auto add = [&](Ending ending, const char* what) {
    if ((seen & (1u << static_cast<unsigned>(ending))) == 0) return;
    if (!name.empty()) name += " and ";
    name += what;
  };
  add(Ending::crlf, "CR LF");
  add(Ending::lf, "LF");
  add(Ending::none, "no line ending");
  return name;
}

/// Whether the lines of `a` in [a_begin, a_end) and of `b` in [b_begin,
/// b_end) are as many and have the same text, their endings aside.
bool same_text(std::string_view a, std::size_t a_begin, std::size_t a_end, std::string_view b,
               std::size_t b_begin, std::size_t b_end) {
  while (a_begin < a_end && b_begin < b_end) {
    const Line x = line_at(a, a_begin);
    const Line y = line_at(b, b_begin);
    if (x.text != y.text) return false;
    a_begin = x.next;
    b_begin = y.next;
  }
  return a_begin >= a_end && b_begin >= b_end;
}

/// The lines of two texts that lie between their common start and end.
struct Span {
  std::size_t old_begin = 0;
  std::size_t old_end = 0;
  std::size_t new_begin = 0;
  std::size_t new_end = 0;
};

/// What a difference is shown for: the file's name, the number of the line
/// in it where the span starts, and the texts as they are and should be.
struct DiffText {
  std::string_view file_name;
  std::size_t first_line = 0;
  std::string_view old_content;
  std::string_view new_content;
};

void write_header(DiffWriter& out, const DiffText& text, std::size_t line) {
  out.put("Diff in ");
  out.put(terminal_safe(text.file_name));
  out.put(" at line ");
  out.put(std::to_string(line));
  out.put(":\n");
}

/// The number of lines in [begin, end) of a text.
std::size_t count_lines(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t feeds =
      static_cast<std::size_t>(std::count(text.begin() + begin, text.begin() + end, '\n'));
  return feeds + (end > begin && text[end - 1] != '\n' ? 1 : 0);
}

std::vector<Line> lines_in(std::string_view text, std::size_t begin, std::size_t end) {
  std::vector<Line> lines;
  for (std::size_t at = begin; at < end;) {
    lines.push_back(line_at(text, at));
    at = lines.back().next;
  }
  return lines;
}

/// A line as the difference shows it: kept (' '), removed ('-') or added ('+').
struct Shown {
  char mark = ' ';
  Line line;
};

/// Whether more than one kind of line ending is among the lines shown, so
/// that the ending of each must show.
bool mixed_endings(const std::vector<Shown>& lines, std::size_t begin, std::size_t end) {
  unsigned seen = 0;
  for (std::size_t i = begin; i < end; ++i) {
    seen |= 1u << static_cast<unsigned>(lines[i].line.ending);
  }
  return (seen & (seen - 1)) != 0;
}

/// Writes the span line by line, in hunks with up to three lines of context,
/// hunks whose context would touch shown as one. Returns false, having
/// written nothing, when the span is too large or differs too much for that.
bool write_hunks(DiffWriter& out, const DiffText& text, const Span& span) {
  constexpr std::size_t kContext = 3;
  const DiffBounds bounds;
  if (count_lines(text.old_content, span.old_begin, span.old_end) +
          count_lines(text.new_content, span.new_begin, span.new_end) >
      bounds.lines) {
    return false;
  }
  const std::vector<Line> old_lines = lines_in(text.old_content, span.old_begin, span.old_end);
  const std::vector<Line> new_lines = lines_in(text.new_content, span.new_begin, span.new_end);
  std::vector<std::string_view> old_text;
  std::vector<std::string_view> new_text;
  for (const Line& line : old_lines) old_text.push_back(line.text);
  for (const Line& line : new_lines) new_text.push_back(line.text);
  const std::optional<std::vector<DiffRun>> runs = diff_lines(old_text, new_text, bounds);
  if (!runs) return false;

  // Every line in order: the context before the span, the span, the context
  // after it. A line whose text is kept but whose ending changes is removed
  // and added again.
  std::vector<Shown> shown;
  std::size_t before = 0;
  std::size_t context_begin = span.old_begin;
  for (; before < kContext && context_begin > 0; ++before) {
    context_begin = line_before(text.old_content, context_begin).begin;
  }
  for (const Line& line : lines_in(text.old_content, context_begin, span.old_begin)) {
    shown.push_back({' ', line});
  }
  std::size_t x = 0;
  std::size_t y = 0;
  for (const DiffRun& run : *runs) {
    if (run.kind == DiffRun::Kind::remove) {
      for (std::size_t i = 0; i < run.count; ++i) shown.push_back({'-', old_lines[x++]});
      continue;
    }
    if (run.kind == DiffRun::Kind::insert) {
      for (std::size_t i = 0; i < run.count; ++i) shown.push_back({'+', new_lines[y++]});
      continue;
    }
    for (std::size_t end = x + run.count; x < end;) {
      if (old_lines[x].ending == new_lines[y].ending) {
        shown.push_back({' ', old_lines[x++]});
        ++y;
        continue;
      }
      std::size_t stretch = 0;
      while (x + stretch < end && old_lines[x + stretch].ending != new_lines[y + stretch].ending) {
        ++stretch;
      }
      for (std::size_t i = 0; i < stretch; ++i) shown.push_back({'-', old_lines[x + i]});
      for (std::size_t i = 0; i < stretch; ++i) shown.push_back({'+', new_lines[y + i]});
      x += stretch;
      y += stretch;
    }
  }
  std::size_t context_end = span.old_end;
  for (std::size_t i = 0; i < kContext && context_end < text.old_content.size(); ++i) {
    context_end = line_at(text.old_content, context_end).next;
  }
  for (const Line& line : lines_in(text.old_content, span.old_end, context_end)) {
    shown.push_back({' ', line});
  }

  // The hunks: from three lines before a change to three lines after the
  // last change that lies within six kept lines of the one before it.
  std::size_t old_line = text.first_line - before;  // the README's number of shown[at]
  std::size_t at = 0;
  while (true) {
    std::size_t change = at;
    while (change < shown.size() && shown[change].mark == ' ') ++change;
    if (change == shown.size()) break;
    const std::size_t begin = change - std::min(kContext, change - at);
    for (std::size_t i = at; i < begin; ++i) ++old_line;  // kept lines skipped
    std::size_t last = change;
    for (std::size_t i = change + 1; i < shown.size() && i - last <= 2 * kContext + 1; ++i) {
      if (shown[i].mark != ' ') last = i;
    }
    const std::size_t end = std::min(shown.size(), last + 1 + kContext);
    write_header(out, text, old_line);
    const bool visible = mixed_endings(shown, begin, end);
    for (std::size_t i = begin; i < end; ++i) {
      out.line(shown[i].mark, shown[i].line, visible);
      if (shown[i].mark != '+') ++old_line;
    }
    at = end;
  }
  return true;
}

/// Writes everything from the first changed line to the last as one block:
/// the lines as they are, then as they should be, with up to three lines of
/// context around them.
void write_one_block(DiffWriter& out, const DiffText& text, const Span& span) {
  constexpr std::size_t kContext = 3;
  std::size_t context_begin = span.old_begin;
  std::size_t context = 0;
  for (; context < kContext && context_begin > 0; ++context) {
    context_begin = line_before(text.old_content, context_begin).begin;
  }
  std::size_t context_end = span.old_end;
  for (std::size_t i = 0; i < kContext && context_end < text.old_content.size(); ++i) {
    context_end = line_at(text.old_content, context_end).next;
  }
  write_header(out, text, text.first_line - context);
  const unsigned endings = endings_in(text.old_content, context_begin, context_end) |
                           endings_in(text.new_content, span.new_begin, span.new_end);
  const bool visible = (endings & (endings - 1)) != 0;  // more than one kind
  const auto lines = [&](char mark, std::string_view from, std::size_t begin, std::size_t end) {
    for (std::size_t at = begin; at < end;) {
      const Line line = line_at(from, at);
      out.line(mark, line, visible);
      at = line.next;
    }
  };
  lines(' ', text.old_content, context_begin, span.old_begin);
  lines('-', text.old_content, span.old_begin, span.old_end);
  lines('+', text.new_content, span.new_begin, span.new_end);
  lines(' ', text.old_content, span.old_end, context_end);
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

DiffForm write_section_diff(std::string_view file_name, const Section& section,
                            std::string_view old_content, std::string_view new_content,
                            const DiffOutput& output) {
  // The lines both share at the start and at the end, compared with their
  // endings; what lies between holds every change.
  Span span{0, old_content.size(), 0, new_content.size()};
  std::size_t prefix = 0;
  while (span.old_begin < old_content.size() && span.new_begin < new_content.size()) {
    const Line x = line_at(old_content, span.old_begin);
    const Line y = line_at(new_content, span.new_begin);
    if (whole(old_content, x) != whole(new_content, y)) break;
    span.old_begin = x.next;
    span.new_begin = y.next;
    ++prefix;
  }
  while (span.old_end > span.old_begin && span.new_end > span.new_begin) {
    const Line x = line_before(old_content, span.old_end);
    const Line y = line_before(new_content, span.new_end);
    if (whole(old_content, x) != whole(new_content, y)) break;
    span.old_end = x.begin;
    span.new_end = y.begin;
  }
  if (span.old_begin == span.old_end && span.new_begin == span.new_end) return DiffForm::lines;

  DiffWriter out(output);
  if (same_text(old_content, span.old_begin, span.old_end, new_content, span.new_begin,
                span.new_end)) {
    out.put("Diff in ");
    out.put(terminal_safe(file_name));
    out.put(" at line ");
    out.put(std::to_string(section.first_line + prefix));
    out.put(": only the line endings differ: the README's lines end in ");
    out.put(endings_name(endings_in(old_content, span.old_begin, span.old_end)));
    out.put(", the list's in ");
    out.put(endings_name(endings_in(new_content, span.new_begin, span.new_end)));
    out.put("\n");
    return DiffForm::lines;
  }
  const DiffText text{file_name, section.first_line + prefix, old_content, new_content};
  if (write_hunks(out, text, span)) return DiffForm::lines;
  write_one_block(out, text, span);
  return DiffForm::one_block;
}

}  // namespace quillmark::cli

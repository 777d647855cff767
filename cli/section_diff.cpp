#include "section_diff.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "line_diff.hpp"
#include "terminal_text.hpp"
#include "text_lines.hpp"

namespace quillmark::cli {
namespace {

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

#include "readme_section.hpp"

#include <algorithm>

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

/// The fence a line opens or closes: a run of three or more backticks or
/// tildes at its start, blanks aside. Empty when the line is none.
std::string_view fence_of(std::string_view line) {
  const std::string_view text = trim_blanks(line);
  if (text.empty() || (text[0] != '`' && text[0] != '~')) return {};
  const std::size_t length = std::min(text.find_first_not_of(text[0]), text.size());
  return length < 3 ? std::string_view() : text.substr(0, length);
}

/// Follows the fenced code blocks of a text, line by line: inside one,
/// marker lines are text.
class CodeBlocks {
 public:
  /// Reads the next line. Returns whether it stands outside any code block
  /// and is no fence, so that it may be a marker.
  bool outside(std::string_view line) {
    const std::string_view fence = fence_of(line);
    if (!open_.empty()) {
      // Closed by a fence of the same character, at least as long, with
      // nothing after it.
      if (fence.size() >= open_.size() && fence[0] == open_[0] &&
          trim_blanks(line).size() == fence.size()) {
        open_ = {};
      }
      return false;
    }
    open_ = fence;
    return fence.empty();
  }

  /// The fence of the code block the text is in; empty outside one.
  std::string_view open() const { return open_; }

 private:
  std::string_view open_;
};

/// Reads a file line by line for its markers.
class SectionScan {
 public:
  /// Whether a marker line has been read.
  bool saw_marker() const { return start_line_ != 0 || end_line_ != 0 || !failure_.empty(); }

  /// Reads the next line, `text` without its line ending. Returns false once
  /// a marker repeats: the file then has no usable section, whatever follows.
  bool read(std::string_view text, std::size_t begin, std::size_t next, bool crlf) {
    ++number_;
    if (!blocks_.outside(text)) return true;
    const std::string_view trimmed = trim_blanks(text);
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
    const std::string start = quoted(kStartMarker);
    const std::string end = quoted(kEndMarker);
    if (start_line_ == 0 && end_line_ == 0) {
      return fail("no " + start + " line; add one, and an " + end +
                  " line after it, where the feature list should go");
    }
    if (start_line_ == 0) {
      return fail("no " + start + " line; add one before the " + end + " line (line " +
                  std::to_string(end_line_) + ")");
    }
    if (end_line_ == 0) {
      return fail("no " + end + " line; add one after the " + start + " line (line " +
                  std::to_string(start_line_) + "), where the feature list should end");
    }
    if (end_line_ < start_line_) {
      return fail(end + " (line " + std::to_string(end_line_) + ") comes before " + start +
                  " (line " + std::to_string(start_line_) + "); put the start marker first");
    }
    return section_;
  }

 private:
  static std::string quoted(std::string_view marker) { return "`" + std::string(marker) + "`"; }

  bool repeated(std::string_view marker, std::size_t first) {
    failure_ = quoted(marker) + " appears more than once (lines " + std::to_string(first) +
               " and " + std::to_string(number_) + "); keep one of them";
    return false;
  }

  CodeBlocks blocks_;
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

  void line(char mark, const Line& line, bool visible_endings) {
    buffer_ += mark;
    buffer_.append(line.text);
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
  if (!read) return false;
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
    if (blocks.outside(line.text)) {
      const std::string_view trimmed = trim_blanks(line.text);
      if (trimmed == kStartMarker || trimmed == kEndMarker) {
        return ContentFault{ContentFault::Kind::marker, number, line.text, {}};
      }
    } else if (!was_open && !blocks.open().empty()) {
      opening = {ContentFault::Kind::open_fence, number, line.text, blocks.open()};
    }
  }
  if (!blocks.open().empty()) return opening;
  return std::nullopt;
}

void write_section_diff(std::string_view file_name, const Section& section,
                        std::string_view old_content, std::string_view new_content,
                        const DiffOutput& output) {
  // The lines both share at the start and at the end, compared with their
  // endings; what lies between is the change (for a feature list, usually a
  // few lines).
  std::size_t old_begin = 0;
  std::size_t new_begin = 0;
  std::size_t prefix = 0;
  while (old_begin < old_content.size() && new_begin < new_content.size()) {
    const Line x = line_at(old_content, old_begin);
    const Line y = line_at(new_content, new_begin);
    if (whole(old_content, x) != whole(new_content, y)) break;
    old_begin = x.next;
    new_begin = y.next;
    ++prefix;
  }
  std::size_t old_end = old_content.size();
  std::size_t new_end = new_content.size();
  while (old_end > old_begin && new_end > new_begin) {
    const Line x = line_before(old_content, old_end);
    const Line y = line_before(new_content, new_end);
    if (whole(old_content, x) != whole(new_content, y)) break;
    old_end = x.begin;
    new_end = y.begin;
  }
  if (old_begin == old_end && new_begin == new_end) return;

  constexpr std::size_t kContext = 3;
  std::size_t context_begin = old_begin;
  std::size_t context = 0;
  for (; context < kContext && context_begin > 0; ++context) {
    context_begin = line_before(old_content, context_begin).begin;
  }
  std::size_t context_end = old_end;
  for (std::size_t i = 0; i < kContext && context_end < old_content.size(); ++i) {
    context_end = line_at(old_content, context_end).next;
  }

  DiffWriter out(output);
  out.put("Diff in ");
  out.put(file_name);
  out.put(" at line ");
  if (same_text(old_content, old_begin, old_end, new_content, new_begin, new_end)) {
    out.put(std::to_string(section.first_line + prefix));
    out.put(": only the line endings differ: the README's lines end in ");
    out.put(endings_name(endings_in(old_content, old_begin, old_end)));
    out.put(", the list's in ");
    out.put(endings_name(endings_in(new_content, new_begin, new_end)));
    out.put("\n");
    return;
  }
  out.put(std::to_string(section.first_line + prefix - context));
  out.put(":\n");
  const unsigned endings = endings_in(old_content, context_begin, context_end) |
                           endings_in(new_content, new_begin, new_end);
  const bool visible = (endings & (endings - 1)) != 0;  // more than one kind
  const auto lines = [&](char mark, std::string_view text, std::size_t begin, std::size_t end) {
    for (std::size_t at = begin; at < end;) {
      const Line line = line_at(text, at);
      out.line(mark, line, visible);
      at = line.next;
    }
  };
  lines(' ', old_content, context_begin, old_begin);
  lines('-', old_content, old_begin, old_end);
  lines('+', new_content, new_begin, new_end);
  lines(' ', old_content, old_end, context_end);
}

}  // namespace quillmark::cli

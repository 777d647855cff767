#include "readme_section.hpp"

#include <vector>

namespace quillmark::cli {
namespace {

/// One line of a file, without its line ending.
struct Line {
  std::string_view text;
  std::size_t begin;  // where it starts in the file
  std::size_t next;   // where the next line starts
  bool crlf;
};

std::vector<Line> split_lines(std::string_view text, std::size_t offset = 0) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t feed = text.find('\n', at);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    const std::size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
    const bool crlf = end > at && text[end - 1] == '\r' && feed != std::string_view::npos;
    lines.push_back({text.substr(at, end - at - (crlf ? 1 : 0)), offset + at, offset + next, crlf});
    at = next;
  }
  return lines;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

/// The fence a line opens or closes: its character and length, or 0.
std::size_t fence_length(std::string_view line, char& fence) {
  const std::string_view text = trim_blanks(line);
  if (text.empty() || (text[0] != '`' && text[0] != '~')) return 0;
  std::size_t length = 0;
  while (length < text.size() && text[length] == text[0]) ++length;
  if (length < 3) return 0;
  fence = text[0];
  return length;
}

}  // namespace

Result<Section> find_section(std::string_view file) {
  const std::string start = "`" + std::string(kStartMarker) + "`";
  const std::string end = "`" + std::string(kEndMarker) + "`";
  std::size_t start_line = 0;
  std::size_t end_line = 0;
  Section section;
  char open_fence = 0;
  std::size_t open_length = 0;
  std::size_t number = 0;
  const auto repeated = [](const std::string& marker, std::size_t first, std::size_t second) {
    return fail(marker + " appears more than once (lines " + std::to_string(first) + " and " +
                std::to_string(second) + "); keep one of them");
  };
  for (const Line& line : split_lines(file)) {
    ++number;
    char fence = 0;
    const std::size_t length = fence_length(line.text, fence);
    if (open_length != 0) {  // inside a fenced block, markers are text
      if (length >= open_length && fence == open_fence &&
          trim_blanks(line.text).find_first_not_of(fence) == std::string_view::npos) {
        open_length = 0;
      }
      continue;
    }
    if (length != 0) {
      open_fence = fence;
      open_length = length;
      continue;
    }
    const std::string_view text = trim_blanks(line.text);
    if (text == kStartMarker) {
      if (start_line != 0) {
        return repeated(start, start_line, number);
      }
      start_line = number;
      section.begin = line.next;
      section.first_line = number + 1;
      section.crlf = line.crlf;
    } else if (text == kEndMarker) {
      if (end_line != 0) {
        return repeated(end, end_line, number);
      }
      end_line = number;
      section.end = line.begin;
    }
  }
  if (start_line == 0 && end_line == 0) {
    return fail("no " + start + " line; add one, and an " + end +
                " line after it, where the feature list should go");
  }
  if (start_line == 0) {
    return fail("no " + start + " line; add one before the " + end + " line (line " +
                std::to_string(end_line) + ")");
  }
  if (end_line == 0) {
    return fail("no " + end + " line; add one after the " + start + " line (line " +
                std::to_string(start_line) + "), where the feature list should end");
  }
  if (end_line < start_line) {
    return fail(end + " (line " + std::to_string(end_line) + ") comes before " + start + " (line " +
                std::to_string(start_line) + "); put the start marker first");
  }
  return section;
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

std::string replace_section(std::string_view file, const Section& section,
                            std::string_view content) {
  std::string replaced(file.substr(0, section.begin));
  replaced.append(content);
  replaced.append(file.substr(section.end));
  return replaced;
}

std::string section_diff(std::string_view file_name, const Section& section,
                         std::string_view old_content, std::string_view new_content) {
  const std::vector<Line> old_lines = split_lines(old_content);
  const std::vector<Line> new_lines = split_lines(new_content);
  // The lines both share at the start and at the end; what lies between is
  // the change (for a feature list, usually a few lines).
  std::size_t prefix = 0;
  while (prefix < old_lines.size() && prefix < new_lines.size() &&
         old_lines[prefix].text == new_lines[prefix].text) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < old_lines.size() - prefix && suffix < new_lines.size() - prefix &&
         old_lines[old_lines.size() - 1 - suffix].text ==
             new_lines[new_lines.size() - 1 - suffix].text) {
    ++suffix;
  }
  if (prefix == old_lines.size() && prefix == new_lines.size()) return {};

  constexpr std::size_t kContext = 3;
  const std::size_t first = prefix > kContext ? prefix - kContext : 0;
  std::string diff = "Diff in " + std::string(file_name) + " at line " +
                     std::to_string(section.first_line + first) + ":\n";
  const auto put = [&](char mark, std::string_view text) {
    diff += mark;
    diff.append(text);
    diff += '\n';
  };
  for (std::size_t i = first; i < prefix; ++i) put(' ', old_lines[i].text);
  for (std::size_t i = prefix; i < old_lines.size() - suffix; ++i) put('-', old_lines[i].text);
  for (std::size_t i = prefix; i < new_lines.size() - suffix; ++i) put('+', new_lines[i].text);
  const std::size_t after = old_lines.size() - suffix;
  for (std::size_t i = after; i < old_lines.size() && i < after + kContext; ++i) {
    put(' ', old_lines[i].text);
  }
  return diff;
}

}  // namespace quillmark::cli

// The lines of a text, as the README section's reader and its difference
// take them: where each starts and ends, and its line ending.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillmark::cli {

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
inline Line line_at(std::string_view text, std::size_t begin) {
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
inline Line line_before(std::string_view text, std::size_t end) {
  const std::size_t last = end - 1;
  const std::size_t search = text[last] == '\n' ? last : end;
  const std::size_t feed = search == 0 ? std::string_view::npos : text.rfind('\n', search - 1);
  return line_at(text, feed == std::string_view::npos ? 0 : feed + 1);
}

/// The whole of a line, its ending included.
inline std::string_view whole(std::string_view text, const Line& line) {
  return text.substr(line.begin, line.next - line.begin);
}

}  // namespace quillmark::cli

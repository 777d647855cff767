#include "quillmark/diagnostic.hpp"

#include <algorithm>
#include <cstddef>

namespace quillmark {
namespace {

/// Line `number` (from 1) of `text`, without its line ending; empty when the
/// text has fewer lines.
std::string_view line_of(std::string_view text, std::size_t number) {
  std::size_t begin = 0;
  for (std::size_t line = 1; line < number; ++line) {
    const std::size_t feed = text.find('\n', begin);
    if (feed == std::string_view::npos) return {};
    begin = feed + 1;
  }
  std::size_t end = text.find('\n', begin);
  if (end == std::string_view::npos) end = text.size();
  if (end > begin && text[end - 1] == '\r') --end;
  return text.substr(begin, end - begin);
}

/// What stands under `line` up to its 1-based `column`, in characters: tabs
/// where the line has tabs, so that what follows lines up with the column.
std::string indent_to(std::string_view line, std::size_t column) {
  std::string indent;
  std::size_t characters = 1;
  for (std::size_t i = 0; i < line.size() && characters < column; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    indent += line[i] == '\t' ? '\t' : ' ';
    ++characters;
  }
  return indent;
}

std::size_t digits(std::size_t number) {
  std::size_t count = 1;
  while (number >= 10) {
    number /= 10;
    ++count;
  }
  return count;
}

}  // namespace

std::string failure_details(const Failure& failure, std::string_view path, std::string_view text) {
  // Columns are counted after a byte order mark, as an editor counts them.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t width = 1;
  for (const FailurePlace& place : failure.places) width = std::max(width, digits(place.line));
  const std::string gutter(width, ' ');
  std::string out;
  if (failure.places.empty()) {
    out.append(gutter).append("--> ").append(path).append("\n");
  }
  for (const FailurePlace& place : failure.places) {
    out.append(gutter).append("--> ").append(path);
    out.append(":").append(std::to_string(place.line));
    out.append(":").append(std::to_string(place.column)).append("\n");
    if (text.empty()) continue;
    const std::string_view line = line_of(text, place.line);
    const std::string number = std::to_string(place.line);
    out.append(gutter).append(" |\n");
    out.append(std::string(width - number.size(), ' ')).append(number).append(" | ");
    out.append(line).append("\n");
    out.append(gutter).append(" | ").append(indent_to(line, place.column)).append("^");
    if (!place.note.empty()) out.append(" ").append(place.note);
    out.append("\n");
  }
  if (!failure.help.empty()) {
    if (!failure.places.empty() && !text.empty()) out.append(gutter).append(" |\n");
    out.append(gutter).append(" = help: ").append(failure.help).append("\n");
  }
  return out;
}

}  // namespace quillmark

/*
 * Finds the first line that nearly matches a marker and words a hint about it. NearMarker::read
 * takes the lines in turn and keeps the first that close_to_marker accepts; help then builds its
 * text from what was kept.
 */
#include "near_marker.hpp"

namespace quillmark::cli {
namespace {

// Changes ASCII letters only, whatever the locale.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ignored(char c) {
  return c == ' ' || c == '-';
}

}  // namespace

bool close_to_marker(std::string_view trimmed, std::string_view marker) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (true) {
    while (i < trimmed.size() && ignored(trimmed[i])) ++i;
    while (j < marker.size() && ignored(marker[j])) ++j;
    // Ignored characters are already skipped on both sides, so whatever remains on one side is a
    // real difference: `start` against `starts` fails.
    if (i == trimmed.size() || j == marker.size()) break;
    if (lower(trimmed[i]) != lower(marker[j])) return false;
    ++i;
    ++j;
  }
  return i == trimmed.size() && j == marker.size();
}

void NearMarker::read(std::size_t line, std::string_view trimmed, bool indented,
                      std::string_view marker) {
  // Zero means nothing found yet, so line numbers must start at 1.
  if (line_ != 0) return;
  const bool spelled = trimmed != marker;
  if (!spelled && !indented) return;  // the marker itself
  if (!close_to_marker(trimmed, marker)) return;
  line_ = line;
  // Only a view is kept: the line's text must outlive the call to help.
  text_ = trimmed;
  spelled_ = spelled;
  indented_ = indented;
}

std::string NearMarker::help(std::string_view marker) const {
  if (line_ == 0) return {};
  // The line's text is shown as it is: close to a marker, it holds nothing
  // but the marker's characters in either case, spaces and dashes.
  std::string text = "\nhelp: line " + std::to_string(line_);
  if (spelled_) {
    text += " (`" + std::string(text_) + "`) is close to `" + std::string(marker) +
            "`; write the marker exactly as shown";
    if (indented_) text += ", indented less than four spaces";
  } else {
    text += " holds `" + std::string(marker) +
            "` indented four spaces or more, which Markdown reads as code; indent it less";
  }
  return text;
}

}  // namespace quillmark::cli

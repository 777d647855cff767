// Lines of a manifest text: splitting at line feeds, trimming Unicode white
// space, and the filtered single-cursor sequence the generator walks.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillmark::engine {

/// `text` without its leading Unicode White_Space characters (UTF-8). Bytes
/// that do not spell one of those characters are kept, valid UTF-8 or not.
std::string_view trim_start(std::string_view text);

/// `text` without its trailing Unicode White_Space characters (UTF-8).
std::string_view trim_end(std::string_view text);

/// `text` without leading and trailing Unicode White_Space characters.
std::string_view trim(std::string_view text);

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// Every line of a text, trimmed, in order, nothing skipped. Lines end at a
/// line feed (a carriage return right before it belongs to the ending); text
/// after the last line feed is the last line, so "a\n" is one line and ""
/// none. The views point into the text.
class TrimmedLines {
 public:
  explicit TrimmedLines(std::string_view text) : text_(text) {}

  /// The next line, or nothing once the text is used up.
  std::optional<std::string_view> next();

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

/// The lines the generator reads: trimmed, without empty lines, and without
/// `#` comment lines other than `##` and `#!` ones. One cursor, front to back;
/// readers of multi-line values pull their continuation lines from it too.
class ManifestLines {
 public:
  explicit ManifestLines(std::string_view text) : lines_(text) {}

  /// The next kept line, or nothing once the text is used up.
  std::optional<std::string_view> next();

 private:
  TrimmedLines lines_;
};

}  // namespace quillmark::engine

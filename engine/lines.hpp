// Lines of a manifest text: splitting at line feeds, trimming Unicode white
// space, and the filtered single-cursor sequence a manifest is read through.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

namespace quillmark::engine {

/// Returns `text` without its leading Unicode White_Space characters (UTF-8).
/// Bytes that do not spell one of those characters are kept, valid UTF-8 or
/// not.
std::string_view trim_start(std::string_view text);

/// Returns `text` without its trailing Unicode White_Space characters (UTF-8).
std::string_view trim_end(std::string_view text);

/// Returns `text` without leading and trailing Unicode White_Space characters.
inline std::string_view trim(std::string_view text);

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// Returns the text without the one byte order mark (U+FEFF) it may start
/// with.
inline std::string_view skip_byte_order_mark(std::string_view text) {
  return starts_with(text, "\xEF\xBB\xBF") ? text.substr(3) : text;
}

/// What a trimmed line is to the documentation: a `##` line documents the
/// item after it, a `#!` line is free text. Either is a doc line only when
/// nothing or a space follows the marker (so `###` and `##x` are not).
enum class DocMarker { none, item, text };

struct DocLine {
  DocMarker marker = DocMarker::none;  ///< `##`, `#!`, or neither
  bool is_doc = false;                 ///< the marker is followed by nothing or a space
  std::string_view text;               ///< what follows the marker
};

inline DocLine doc_line(std::string_view line) {
  if (line.size() < 2 || line[0] != '#' || (line[1] != '#' && line[1] != '!')) return {};
  const std::string_view text = line.substr(2);
  return {line[1] == '#' ? DocMarker::item : DocMarker::text, text.empty() || text[0] == ' ', text};
}

/// Every line of a text, trimmed, in order, nothing skipped. Lines end at a
/// line feed (a carriage return right before it belongs to the ending); text
/// after the last line feed is the last line, so "a\n" is one line and ""
/// none. The views point into the text.
class TrimmedLines {
 public:
  explicit TrimmedLines(std::string_view text) : text_(text) {}

  /// The next line, or nothing once the text is used up.
  inline std::optional<std::string_view> next();

  /// Where in the text the next line begins.
  std::size_t offset() const { return pos_; }

  /// The 1-based number of the line last returned.
  std::size_t line_number() const { return number_; }

  /// The 1-based column, in characters, at which `trimmed`, the line last
  /// returned, begins in its untrimmed line.
  std::size_t column(std::string_view trimmed) const;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;   // where the line last returned begins
  std::size_t number_ = 0;  // lines returned so far
};

/// The lines a manifest is read through: trimmed, without empty lines, and without
/// `#` comment lines other than `##` and `#!` ones. One cursor, front to back;
/// readers of multi-line values pull their continuation lines from it too.
class ManifestLines {
 public:
  explicit ManifestLines(std::string_view text) : lines_(text) {}

  /// The next kept line, or an empty view once the text is used up: a kept
  /// line is never empty, so an empty view means the end.
  inline std::string_view next();

  /// The next line, trimmed, whatever it holds: for the text of a string
  /// that runs over several lines.
  std::optional<std::string_view> next_unfiltered() { return lines_.next(); }

  /// Where in the text the lines not read yet begin: a cursor over the text
  /// from there gives the same lines as this one.
  std::size_t offset() const { return lines_.offset(); }

  std::size_t line_number() const { return lines_.line_number(); }
  std::size_t column(std::string_view trimmed) const { return lines_.column(trimmed); }

 private:
  TrimmedLines lines_;
};

// Every line goes through these, so they are inline; most lines begin and
// end in ASCII, and only the others take the general path.

inline bool is_ascii_space(char c) {
  // Most bytes of a manifest are above the space and fail at the first test.
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || (c >= '\t' && c <= '\r'));
}

inline std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_ascii_space(text[begin])) ++begin;
  if (begin < end && static_cast<unsigned char>(text[begin]) >= 0x80) {
    return trim_end(trim_start(text.substr(begin)));
  }
  while (end > begin && is_ascii_space(text[end - 1])) --end;
  if (end > begin && static_cast<unsigned char>(text[end - 1]) >= 0x80) {
    return trim_end(text.substr(begin, end - begin));
  }
  return text.substr(begin, end - begin);
}

inline std::optional<std::string_view> TrimmedLines::next() {
  if (pos_ >= text_.size()) return std::nullopt;
  const char* const start = text_.data() + pos_;
  const std::size_t left = text_.size() - pos_;
  const auto* const feed = static_cast<const char*>(std::memchr(start, '\n', left));
  // A carriage return before the line feed is white space, which trim() cuts.
  const std::size_t length = feed == nullptr ? left : static_cast<std::size_t>(feed - start);
  start_ = pos_;
  ++number_;
  pos_ += feed == nullptr ? left : length + 1;
  return trim(std::string_view(start, length));
}

inline std::string_view ManifestLines::next() {
  while (const auto line = lines_.next()) {
    if (line->empty()) continue;
    if ((*line)[0] == '#' && doc_line(*line).marker == DocMarker::none) continue;
    return *line;
  }
  return {};
}

}  // namespace quillmark::engine

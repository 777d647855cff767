// The `##` and `#!` lines that document features: which lines they are, and a
// feature's `##` comment, kept as the stretch of manifest text it stands in
// rather than copied.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lines.hpp"

namespace quillmark::engine {

/// True for the rest of a `##` or `#!` line (what follows those two
/// characters) that makes the line a doc comment: nothing, or a space first.
inline bool is_doc_rest(std::string_view rest) {
  return rest.empty() || rest.front() == ' ';
}

/// The rests of the `##` doc comment lines in a stretch of manifest text,
/// one at a time. Over the stretch of a comment, these are its lines.
class CommentLines {
 public:
  explicit CommentLines(std::string_view text) : lines_(text) {}

  std::optional<std::string_view> next();

 private:
  TrimmedLines lines_;
};

/// The `##` lines gathered for the next feature. What its Markdown shows is
/// its lines up to the last whose rest is not empty (the comment gathered as
/// " {rest}\n" lines, with its trailing white space cut, ends there, since a
/// trimmed line ends in other than white space), so that is the stretch of
/// the manifest it keeps: from its first line to the end of that one. Any
/// lines in between that are not `##` doc lines are ones the generator passed
/// over, and CommentLines passes over them again.
class PendingComment {
 public:
  /// Adds a `##` doc line: the trimmed line, a view into the manifest text.
  void add(std::string_view line);

  /// Whether no line has been added since the last clear().
  bool empty() const { return !pending_; }

  /// The stretch of manifest text from the first line to the end of the last
  /// line with text; empty when no line has any.
  std::string_view described() const;

  /// The size of the comment's description: the rest of each line of
  /// described() after a space, the lines joined by line feeds.
  std::size_t described_size() const { return described_size_; }

  void clear() { *this = PendingComment(); }

 private:
  bool pending_ = false;
  const char* begin_ = nullptr;          // the first line
  const char* described_end_ = nullptr;  // the end of the last line with text
  std::size_t size_ = 0;                 // the description's size up to the last line
  std::size_t described_size_ = 0;       // and up to the last line with text
};

/// The description that `described` (see PendingComment) gives: the rest of
/// each of its `##` doc lines after a space, the lines joined by line feeds.
std::string description_text(std::string_view described);

}  // namespace quillmark::engine

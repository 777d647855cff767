/*
 * Keeps a comment as a range of the manifest with its size counted as lines arrive, and builds the
 * text later by scanning that range again.
 */
#include "doc_comments.hpp"

namespace quillmark::engine {

std::optional<std::string_view> CommentLines::next() {
  while (const auto line = lines_.next()) {
    if (line->size() < 2 || (*line)[0] != '#' || (*line)[1] != '#') continue;
    const std::string_view rest = line->substr(2);
    if (is_doc_rest(rest)) return rest;
  }
  return std::nullopt;
}

void PendingComment::add(std::string_view line) {
  const std::string_view rest = line.substr(2);
  if (!pending_) {
    pending_ = true;
    begin_ = line.data();
    described_end_ = begin_;
  } else {
    ++size_;  // the line feed before this line
  }
  // The 1 is the space put before each rest: rests " a", "" and " b" bring the size to 3, 5 and 9.
  size_ += 1 + rest.size();
  if (!rest.empty()) {
    described_end_ = rest.data() + rest.size();
    described_size_ = size_;
  }
}

std::string_view PendingComment::described() const {
  if (!pending_) return {};
  return std::string_view(begin_, static_cast<std::size_t>(described_end_ - begin_));
}

std::string description_text(std::string_view described) {
  std::string text;
  CommentLines lines(described);
  for (auto rest = lines.next(); rest; rest = lines.next()) {
    // Empty only before the first line, as even an empty rest adds its space.
    if (!text.empty()) text += '\n';
    text += ' ';
    text.append(*rest);
  }
  return text;
}

}  // namespace quillmark::engine

#include "markdown.hpp"

#include <cassert>
#include <cstring>

#include "doc_comments.hpp"

namespace quillmark::engine {
namespace {

constexpr std::string_view kEnabledMarker = " *(enabled by default)*";

/// Fills a text whose size was set in advance, front to back.
class TextWriter {
 public:
  explicit TextWriter(std::string& out) : at_(&out[0]), end_(at_ + out.size()) {}

  void put(std::string_view text) {
    const std::size_t size = text.size();
    assert(size <= static_cast<std::size_t>(end_ - at_));
    const char* from = text.data();
    // Most pieces are short: copies of fixed sizes, which compile to plain
    // moves, cover them without a call (two that overlap for 4 to 16 bytes).
    if (size >= 8 && size <= 16) {
      std::memcpy(at_, from, 8);
      std::memcpy(at_ + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
      std::memcpy(at_, from, 4);
      std::memcpy(at_ + size - 4, from + size - 4, 4);
    } else if (size > 0 && size < 4) {
      at_[0] = from[0];
      at_[size / 2] = from[size / 2];
      at_[size - 1] = from[size - 1];
    } else if (size > 16) {
      std::memcpy(at_, from, size);
    }
    at_ += size;
  }

  void put(char c) {
    assert(at_ < end_);
    *at_++ = c;
  }

  bool full() const { return at_ == end_; }

 private:
  char* at_;
  char* end_;
};

/// The feature label split at each "{feature}", so that a label is expanded
/// in time proportional to the text it produces.
class Label {
 public:
  explicit Label(std::string_view text) {
    static constexpr std::string_view kPlaceholder = "{feature}";
    std::size_t at = text.find(kPlaceholder);
    while (at != std::string_view::npos) {
      parts_.push_back(text.substr(0, at));
      text.remove_prefix(at + kPlaceholder.size());
      at = text.find(kPlaceholder);
    }
    parts_.push_back(text);
    for (const std::string_view part : parts_) fixed_size_ += part.size();
  }

  std::size_t size_for(std::string_view name) const {
    return fixed_size_ + (parts_.size() - 1) * name.size();
  }

  void write(TextWriter& out, std::string_view name) const {
    out.put(parts_.front());
    for (std::size_t i = 1; i < parts_.size(); ++i) {
      out.put(name);
      out.put(parts_[i]);
    }
  }

 private:
  std::vector<std::string_view> parts_;
  std::size_t fixed_size_ = 0;
};

/// Lines `begin` to `end` of `top_lines` as printed: each rest and a line
/// feed, after an empty line when they follow a bullet.
std::size_t top_text_size(const std::vector<std::string_view>& top_lines, std::size_t begin,
                          std::size_t end, bool after_bullet) {
  if (begin == end) return 0;
  std::size_t size = after_bullet ? 1 : 0;
  for (std::size_t line = begin; line < end; ++line) size += top_lines[line].size() + 1;
  return size;
}

void write_top_text(TextWriter& out, const std::vector<std::string_view>& top_lines,
                    std::size_t begin, std::size_t end, bool after_bullet) {
  if (begin == end) return;
  if (after_bullet) out.put('\n');
  for (std::size_t line = begin; line < end; ++line) {
    out.put(top_lines[line]);
    out.put('\n');
  }
}

void write_description(TextWriter& out, std::string_view comment) {
  if (comment.empty()) return;
  out.put(kDescriptionDash);
  CommentLines lines(comment);
  bool first = true;
  while (const auto rest = lines.next()) {
    if (!first) out.put('\n');
    first = false;
    out.put(' ');
    out.put(*rest);
  }
}

}  // namespace

std::string render_markdown(const DocumentedFeatures& documented, const std::vector<bool>& enabled,
                            std::string_view label_text) {
  const Label label(label_text);
  const std::vector<std::string_view>& top_lines = documented.top_lines;
  std::size_t total = documented.description_size;
  std::size_t top_begin = 0;
  bool after_bullet = false;
  std::size_t index = 0;
  for (const FeatureEntry& feature : documented.features) {
    total += top_text_size(top_lines, top_begin, feature.top_end, after_bullet);
    total += 2 + label.size_for(documented.names[feature.name]) + 1;
    if (enabled[index++]) total += kEnabledMarker.size();
    top_begin = feature.top_end;
    after_bullet = true;
  }
  total += top_text_size(top_lines, top_begin, top_lines.size(), after_bullet);

  std::string markdown(total, '\0');
  TextWriter out(markdown);
  top_begin = 0;
  after_bullet = false;
  index = 0;
  for (const FeatureEntry& feature : documented.features) {
    write_top_text(out, top_lines, top_begin, feature.top_end, after_bullet);
    out.put("* ");
    label.write(out, documented.names[feature.name]);
    if (enabled[index++]) out.put(kEnabledMarker);
    write_description(out, feature.comment);
    out.put('\n');
    top_begin = feature.top_end;
    after_bullet = true;
  }
  write_top_text(out, top_lines, top_begin, top_lines.size(), after_bullet);
  assert(out.full());
  return markdown;
}

}  // namespace quillmark::engine

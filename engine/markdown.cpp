// The Markdown list: one bullet per documented item, with the free text
// between them, as the macro expands it.

#include <cassert>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "lines.hpp"
#include "quillmark/documentation.hpp"
#include "quillmark/engine.hpp"

namespace quillmark {
namespace {

constexpr std::string_view kEnabledMarker = " *(enabled by default)*";
constexpr std::string_view kDescriptionDash = " \xE2\x80\x94";  // a space and U+2014 EM DASH

/// Returns a + b, or throws std::length_error, as a string that cannot grow
/// so large does.
std::size_t add_size(std::size_t a, std::size_t b) {
  if (b > std::numeric_limits<std::size_t>::max() - a) throw std::length_error("Markdown size");
  return a + b;
}

/// A sink that only adds up the size of the pieces put to it.
class Counter {
 public:
  void put(std::string_view piece) { size_ = add_size(size_, piece.size()); }
  void put(char) { size_ = add_size(size_, 1); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

/// A sink that writes the pieces of a text whose size is known into a string
/// made that size, front to back.
class Writer {
 public:
  explicit Writer(std::string& out) : at_(&out[0]), end_(at_ + out.size()) {}

  void put(std::string_view piece) {
    assert(piece.size() <= static_cast<std::size_t>(end_ - at_));
    std::memcpy(at_, piece.data(), piece.size());
    at_ += piece.size();
  }
  void put(char c) {
    assert(at_ < end_);
    *at_++ = c;
  }
  /// Whether the text is written to its end.
  bool full() const { return at_ == end_; }

 private:
  char* at_;
  char* end_;
};

/// A feature label split at each "{feature}", left to right: a name goes
/// between every two parts.
class Label {
 public:
  explicit Label(std::string_view text) {
    for (std::size_t at = text.find(kFeaturePlaceholder); at != std::string_view::npos;
         at = text.find(kFeaturePlaceholder)) {
      parts_.push_back(text.substr(0, at));
      text.remove_prefix(at + kFeaturePlaceholder.size());
    }
    parts_.push_back(text);
  }

  template <class Sink>
  void put(Sink& out, std::string_view name) const {
    out.put(parts_.front());
    for (std::size_t i = 1; i < parts_.size(); ++i) {
      out.put(name);
      out.put(parts_[i]);
    }
  }

 private:
  std::vector<std::string_view> parts_;
};

/// The end of the lines that a bullet's description shows: up to the last
/// line with text. A trimmed line ends in other than white space, so the
/// description, trimmed at its end, ends there.
std::size_t description_end(const std::vector<TextSpan>& lines, std::size_t begin,
                            std::size_t end) {
  while (end > begin && lines[end - 1].size == 0) --end;
  return end;
}

/// Puts the Markdown to `out`, piece by piece: run once over a Counter for
/// its size, then over a Writer into a string of that size. Returns whether
/// there is a bullet.
template <class Sink>
bool put_markdown(const Documentation& documentation, const Label& label, Sink& out) {
  const std::vector<TextSpan>& lines = documentation.lines;
  bool after_bullet = false;
  std::size_t begin = 0;
  for (const DocItem& item : documentation.items) {
    if (item.kind == ItemKind::text) {
      if (after_bullet) out.put('\n');  // free text after a bullet starts with an empty line
      for (std::size_t i = begin; i < item.lines_end; ++i) {
        out.put(documentation.view(lines[i]));
        out.put('\n');
      }
    } else {
      out.put("* ");
      label.put(out, documentation.view(item.name));
      if (item.enabled_by_default) out.put(kEnabledMarker);
      const std::size_t end = description_end(lines, begin, item.lines_end);
      if (end > begin) out.put(kDescriptionDash);
      for (std::size_t i = begin; i < end; ++i) {
        if (i > begin) out.put('\n');
        out.put(' ');
        out.put(documentation.view(lines[i]));
      }
      out.put('\n');
      after_bullet = true;
    }
    begin = item.lines_end;
  }
  return after_bullet;
}

}  // namespace

std::string render_markdown(const Documentation& documentation, std::string_view label_text) {
  const Label label(label_text);
  Counter size;
  if (!put_markdown(documentation, label, size)) return "*No documented features in Cargo.toml*";
  std::string markdown(size.size(), '\0');
  Writer out(markdown);
  put_markdown(documentation, label, out);
  assert(out.full());
  return markdown;
}

std::size_t description_end(const Documentation& documentation, std::size_t item) {
  return description_end(documentation.lines, documentation.lines_begin(item),
                         documentation.items[item].lines_end);
}

std::string text_markdown(const Documentation& documentation, std::size_t item) {
  std::string text;
  for (std::size_t i = documentation.lines_begin(item); i < documentation.items[item].lines_end;
       ++i) {
    text.append(documentation.line(i));
    text += '\n';
  }
  return text;
}

std::string description_of(const Documentation& documentation, std::size_t item) {
  std::string text;
  const std::size_t begin = documentation.lines_begin(item);
  for (std::size_t i = begin; i < documentation.items[item].lines_end; ++i) {
    if (i > begin) text += '\n';
    const std::string_view line = documentation.line(i);
    if (!line.empty()) text.append(line.substr(1));
  }
  text.resize(engine::trim_end(text).size());
  return text;
}

Result<std::string> process_toml(std::string_view manifest, const Args& args) {
  const auto documentation = read_documentation(manifest);
  if (!documentation) return documentation.failure();
  return render_markdown(documentation.value(),
                         args.feature_label ? *args.feature_label : kDefaultFeatureLabel);
}

}  // namespace quillmark

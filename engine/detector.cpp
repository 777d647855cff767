// The doc comment detector: does any line outside a `"""` string begin with
// "## " or "#! "?

#include <cstddef>
#include <string_view>

#include "lines.hpp"
#include "quillmark/engine.hpp"

namespace quillmark {
namespace {

constexpr std::string_view kTripleQuote = R"(""")";
constexpr std::size_t kNone = std::string_view::npos;

/// The first occurrence of a needle in a line at or after a position, for
/// positions that only move forward. Each byte of the line is searched at most
/// once, however often it is asked.
class NextOf {
 public:
  NextOf(std::string_view line, std::string_view needle) : line_(line), needle_(needle) {}

  std::size_t from(std::size_t pos) {
    if (!known_ || (at_ != kNone && at_ < pos)) {
      at_ = line_.find(needle_, pos);
      known_ = true;
    }
    return at_;
  }

 private:
  std::string_view line_;
  std::string_view needle_;
  std::size_t at_ = kNone;
  bool known_ = false;
};

/// Follows a multi-line string whose text starts at `line[from]`, where only
/// `line[from, end)` is looked at, over as many lines as it runs. Returns
/// false when the text ends inside the string; otherwise the cursor is left
/// on the line where it closed.
bool skip_string(std::string_view line, std::size_t from, std::size_t end,
                 engine::TrimmedLines& lines) {
  for (;;) {
    NextOf backslash(line, "\\");
    NextOf quotes(line, kTripleQuote);
    NextOf hash(line, "#");
    std::size_t pos = from;
    for (;;) {
      // An escape is dealt with first: the text up to it, quotes included, is passed.
      if (const std::size_t at = backslash.from(pos); at < end) {
        pos = at + 1;
        if (pos < end && (line[pos] == '\\' || line[pos] == '"')) ++pos;
        continue;
      }
      const std::size_t close = quotes.from(pos);
      if (close == kNone || close + kTripleQuote.size() > end) break;  // runs on
      std::size_t after = close + kTripleQuote.size();
      while (after < end && line[after] == '"') ++after;
      if (const std::size_t comment = hash.from(after); comment < end) end = comment;
      const std::size_t reopen = quotes.from(after);
      if (reopen == kNone || reopen + kTripleQuote.size() > end) return true;  // closed
      pos = reopen + kTripleQuote.size();
    }
    const auto next = lines.next();
    if (!next) return false;
    line = *next;
    from = 0;
    end = line.size();
  }
}

}  // namespace

bool has_doc_comments(std::string_view manifest) {
  engine::TrimmedLines lines(engine::skip_byte_order_mark(manifest));
  while (const auto line = lines.next()) {
    // Here the space after the marker is required.
    const engine::DocLine doc = engine::doc_line(*line);
    if (doc.is_doc && !doc.text.empty()) return true;
    if (engine::starts_with(*line, "#")) continue;
    std::size_t before = line->find('#');
    if (before == kNone) before = line->size();
    const std::size_t open = line->substr(0, before).find(kTripleQuote);
    if (open == kNone) continue;
    if (!skip_string(*line, open + kTripleQuote.size(), before, lines)) return false;
  }
  return false;
}

}  // namespace quillmark

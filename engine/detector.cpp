// The doc comment detector: does any line outside a multi-line string begin
// with "## " or "#! "?

#include <cstddef>
#include <string_view>

#include "lines.hpp"
#include "quillmark/engine.hpp"
#include "strings.hpp"

namespace quillmark {
namespace {

using engine::StringKind;
constexpr std::size_t kNone = std::string_view::npos;

/// Follows the strings of `line` from `line[from]`, outside any string, up to
/// the end or a `#` comment. Returns the kind of the multi-line string left
/// open at the end of the line, or none. A one-line string left open ends
/// with its line.
StringKind open_at_end(std::string_view line, std::size_t from) {
  for (std::size_t i = from; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '#') break;
    if (c != '"' && c != '\'') continue;
    const engine::StringSpan string = engine::string_at(line, i);
    if (string.end == kNone)
      return engine::is_multiline(string.kind) ? string.kind : StringKind::none;
    i = string.end - 1;
  }
  return StringKind::none;
}

}  // namespace

bool has_doc_comments(std::string_view manifest) {
  engine::TrimmedLines lines(engine::skip_byte_order_mark(manifest));
  StringKind open = StringKind::none;  // a multi-line string that goes on from an earlier line
  while (const auto line = lines.next()) {
    std::size_t from = 0;
    if (open != StringKind::none) {
      from = engine::string_close(*line, 0, open);
      if (from == kNone) continue;
    } else {
      // Here the space after the marker is required.
      const engine::DocLine doc = engine::doc_line(*line);
      if (doc.is_doc && !doc.text.empty()) return true;
      if (engine::starts_with(*line, "#")) continue;
    }
    open = open_at_end(*line, from);
  }
  return false;
}

}  // namespace quillmark

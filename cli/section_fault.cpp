#include "section_fault.hpp"

#include <functional>

#include "code_span.hpp"
#include "terminal_text.hpp"

namespace quillmark::cli {
namespace {

/// Calls `visit` with each documentation line of the item that the Markdown
/// puts on a line of its own, until `visit` returns true: every line of a
/// `#!` text block, and every `##` line of a feature or dependency but the
/// first (which follows the name on the bullet's line). Returns whether
/// `visit` returned true.
template <class Visit>
bool each_own_line(const Documentation& documentation, std::size_t index, Visit visit) {
  const bool text = documentation.items[index].kind == ItemKind::text;
  const std::size_t begin = documentation.lines_begin(index);
  const std::size_t end =
      text ? documentation.items[index].lines_end : description_end(documentation, index);
  for (std::size_t i = text ? begin : begin + 1; i < end; ++i) {
    if (visit(documentation.line(i))) return true;
  }
  return false;
}

/// The 1-based line of the manifest that `part` views, or 0 when it views
/// something else.
std::size_t manifest_line(std::string_view manifest, std::string_view part) {
  const std::less<const char*> before;
  const char* const begin = manifest.data();
  const char* const end = begin + manifest.size();
  if (before(part.data(), begin) || before(end, part.data())) return 0;
  const std::string_view head = manifest.substr(0, static_cast<std::size_t>(part.data() - begin));
  std::size_t line = 1;
  for (const char c : head) line += c == '\n' ? 1 : 0;
  return line;
}

std::string item_name(const Documentation& documentation, std::size_t index) {
  const std::string_view name = documentation.name(index);
  switch (documentation.items[index].kind) {
    case ItemKind::feature:
      return "feature " + terminal_safe(code_span(name));
    case ItemKind::dependency:
      return "optional dependency " + terminal_safe(code_span(name));
    case ItemKind::text:
      break;
  }
  return "a `#!` text block";
}

constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

}  // namespace

std::string section_fault_message(const ContentFault& fault, std::string_view content,
                                  const Section& section, const ListSource& source) {
  const std::string_view wanted = trim_blanks(fault.text);
  // Other lines of the content can read the same as the faulty one. Count
  // those above it: the item line that wrote it is the one found after
  // passing over as many item lines with the same words.
  std::size_t earlier = 0;
  std::size_t number = 0;
  for (std::size_t at = 0; number < fault.line && at < content.size(); ++number) {
    const std::size_t feed = content.find('\n', at);
    const std::size_t end = feed == std::string_view::npos ? content.size() : feed;
    if (trim_blanks(content.substr(at, end - at)) == wanted) ++earlier;
    at = end + 1;
  }
  std::size_t culprit = kNoItem;
  std::string_view culprit_line;
  const Documentation& documentation = source.documentation;
  for (std::size_t index = 0; index < documentation.items.size(); ++index) {
    const bool found = each_own_line(documentation, index, [&](std::string_view line) {
      if (trim_blanks(line) != wanted) return false;
      if (earlier > 0) {
        --earlier;
        return false;
      }
      culprit_line = line;
      return true;
    });
    if (found) {
      culprit = index;
      break;
    }
  }

  std::string what;
  if (culprit != kNoItem) {
    what = documentation.items[culprit].kind == ItemKind::text
               ? item_name(documentation, culprit)
               : "the documentation of " + item_name(documentation, culprit);
    what += fault.kind == ContentFault::Kind::marker ? " has a line that reads as a marker"
                                                     : " opens a code block that it does not close";
    const std::size_t line = manifest_line(source.manifest, culprit_line);
    what += " (";
    if (line != 0) what += terminal_safe(source.manifest_path) + ":" + std::to_string(line) + ": ";
    what += terminal_safe(code_span(trim_blanks(culprit_line))) + ")";
  } else {
    what = "line " + std::to_string(section.first_line + fault.line) +
           " of the README, once the list is written,";
    what += fault.kind == ContentFault::Kind::marker ? " reads as a marker"
                                                     : " opens a code block that nothing closes";
    what += " (" + terminal_safe(code_span(wanted)) + ")";
  }
  what +=
      fault.kind == ContentFault::Kind::marker ? "; reword that line" : "; close the block there";
  return "the feature list would break the section: " + what;
}

}  // namespace quillmark::cli

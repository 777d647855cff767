// The Markdown list: one bullet per documented item, with the free text
// between them, as the macro expands it.

#include <string>

#include "lines.hpp"
#include "quillmark/documentation.hpp"
#include "quillmark/engine.hpp"

namespace quillmark {
namespace {

constexpr std::string_view kEnabledMarker = " *(enabled by default)*";
constexpr std::string_view kDescriptionDash = " \xE2\x80\x94";  // a space and U+2014 EM DASH

/// `label` with every "{feature}", left to right, replaced by `name`.
void append_label(std::string& out, std::string_view label, std::string_view name) {
  for (std::size_t at = label.find(kFeaturePlaceholder); at != std::string_view::npos;
       at = label.find(kFeaturePlaceholder)) {
    out.append(label.substr(0, at));
    out.append(name);
    label.remove_prefix(at + kFeaturePlaceholder.size());
  }
  out.append(label);
}

/// The bullet's description: the comment, each line " {text}" and a line
/// feed, with its trailing white space removed, after a dash; nothing when
/// the comment is blank. A trimmed line ends in other than white space, so
/// the comment ends with the last line that has text.
void append_description(std::string& out, const DocItem& item) {
  std::size_t end = item.lines.size();
  while (end > 0 && item.lines[end - 1].empty()) --end;
  if (end == 0) return;
  out.append(kDescriptionDash);
  for (std::size_t i = 0; i < end; ++i) {
    if (i > 0) out += '\n';
    out += ' ';
    out.append(item.lines[i]);
  }
}

}  // namespace

void append_text_markdown(std::string& out, const DocItem& item) {
  for (const std::string_view line : item.lines) {
    out.append(line);
    out += '\n';
  }
}

std::string render_markdown(const Documentation& documentation, std::string_view label) {
  std::string out;
  bool after_bullet = false;
  for (const DocItem& item : documentation.items) {
    if (item.kind == ItemKind::text) {
      if (after_bullet) out += '\n';  // free text after a bullet starts with an empty line
      append_text_markdown(out, item);
      continue;
    }
    out.append("* ");
    append_label(out, label, item.name);
    if (item.enabled_by_default) out.append(kEnabledMarker);
    append_description(out, item);
    out += '\n';
    after_bullet = true;
  }
  if (!after_bullet) return "*No documented features in Cargo.toml*";
  return out;
}

std::string description_of(const DocItem& item) {
  std::string text;
  for (std::size_t i = 0; i < item.lines.size(); ++i) {
    if (i > 0) text += '\n';
    if (!item.lines[i].empty()) text.append(item.lines[i].substr(1));
  }
  text.resize(engine::trim_end(text).size());
  return text;
}

Result<std::string> process_toml(std::string_view manifest, const Args& args) {
  const auto documentation = read_documentation(manifest);
  if (!documentation) return fail(documentation.error());
  return render_markdown(documentation.value(),
                         args.feature_label ? *args.feature_label : kDefaultFeatureLabel);
}

}  // namespace quillmark

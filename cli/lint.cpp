#include "lint.hpp"

namespace quillmark::cli {
namespace {

std::string code(std::string_view text) {
  return "`" + std::string(text) + "`";
}

std::string noun(ItemKind kind) {
  return kind == ItemKind::feature ? "feature " : "optional dependency ";
}

/// The warning's headline and, if any, its help line.
void describe(const Finding& finding, std::string& message, std::string& help) {
  switch (finding.reason) {
    case FindingReason::undocumented:
      message = noun(finding.kind) + code(finding.name) + " has no documentation";
      help = "add a `##` line above it, or `--allow " + std::string(finding.name) +
             "` if it is undocumented on purpose";
      return;
    case FindingReason::hidden_by_dep:
      message = "optional dependency " + code(finding.name) +
                " is documented, but cargo makes no feature of it: feature " +
                code(finding.enabled_by) + " enables it as " +
                code("dep:" + std::string(finding.name));
      help = "document the feature " + code(finding.enabled_by) + " instead";
      return;
    case FindingReason::not_optional:
      message = "dependency " + code(finding.name) +
                " is documented, but its table has no `optional = true` line, so it is no feature";
      help = "add `optional = true` to its table, or remove its `##` lines";
      return;
  }
}

}  // namespace

std::string lint_report(const Documentation& documentation, std::string_view manifest_path,
                        const std::vector<std::string>& allowed, std::size_t& warnings) {
  std::string report;
  warnings = 0;
  std::vector<bool> used(allowed.size(), false);
  for (const Finding& finding : documentation.findings) {
    bool silenced = false;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
      if (allowed[i] == finding.name) silenced = used[i] = true;
    }
    if (silenced) continue;
    std::string message;
    std::string help;
    describe(finding, message, help);
    const std::string line = std::to_string(finding.position.line);
    const std::string indent(line.size(), ' ');
    report += "warning: " + message + "\n";
    report += indent + "--> " + std::string(manifest_path) + ":" + line + ":" +
              std::to_string(finding.position.column) + "\n";
    report += indent + " |\n";
    report += indent + " = help: " + help + "\n\n";
    ++warnings;
  }
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    bool earlier = false;  // the same name given twice warns once
    for (std::size_t j = 0; j < i; ++j) earlier = earlier || allowed[j] == allowed[i];
    if (used[i] || earlier) continue;
    report += "warning: `--allow " + allowed[i] + "` silences nothing\n\n";
    ++warnings;
  }
  if (warnings > 0) {
    report += "warning: " + std::to_string(warnings) +
              (warnings == 1 ? " warning emitted\n" : " warnings emitted\n");
  }
  return report;
}

}  // namespace quillmark::cli

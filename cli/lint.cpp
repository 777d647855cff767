#include "lint.hpp"

#include <utility>

namespace quillmark::cli {
namespace {

std::string code(std::string_view text) {
  return "`" + std::string(text) + "`";
}

std::string noun(ItemKind kind) {
  return kind == ItemKind::feature ? "feature " : "optional dependency ";
}

/// A warning's headline and, if any, its help line.
struct Description {
  std::string message;
  std::string help;
};

Description describe(const Finding& finding) {
  switch (finding.reason) {
    case FindingReason::undocumented:
      break;
    case FindingReason::hidden_by_dep:
      return {"optional dependency " + code(finding.name) +
                  " is documented, but cargo makes no feature of it: feature " +
                  code(finding.enabled_by) + " enables it as " +
                  code("dep:" + std::string(finding.name)),
              "document the feature " + code(finding.enabled_by) + " instead"};
  }
  return {noun(finding.kind) + code(finding.name) + " has no documentation",
          "add a `##` line above it, or `--allow " + std::string(finding.name) +
              "` if it is undocumented on purpose"};
}

}  // namespace

Result<LintReport> lint(const Documentation& documentation, std::string_view manifest_path,
                        const std::vector<std::string>& allowed) {
  const Result<Details> details = read_details(documentation);
  if (!details) return fail(details.error());
  LintReport report;
  std::vector<bool> used(allowed.size(), false);
  for (const Finding& finding : details.value().findings) {
    bool silenced = false;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
      if (allowed[i] == finding.name) silenced = used[i] = true;
    }
    if (silenced) continue;
    const Description description = describe(finding);
    const std::string line = std::to_string(finding.position.line);
    const std::string indent(line.size(), ' ');
    report.text += "warning: " + description.message + "\n";
    report.text += indent + "--> " + std::string(manifest_path) + ":" + line + ":" +
                   std::to_string(finding.position.column) + "\n";
    report.text += indent + " |\n";
    report.text += indent + " = help: " + description.help + "\n\n";
    ++report.warnings;
  }
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    bool earlier = false;  // the same name given twice warns once
    for (std::size_t j = 0; j < i; ++j) earlier = earlier || allowed[j] == allowed[i];
    if (used[i] || earlier) continue;
    report.text += "warning: `--allow " + allowed[i] + "` silences nothing\n\n";
    ++report.warnings;
  }
  if (report.warnings > 0) {
    report.text += "warning: " + std::to_string(report.warnings) +
                   (report.warnings == 1 ? " warning emitted\n" : " warnings emitted\n");
  }
  return report;
}

}  // namespace quillmark::cli

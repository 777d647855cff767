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

Result<LintReport> lint_package(const Documentation& documentation, std::string_view manifest_path,
                                const std::vector<std::string>& allowed, std::string_view package,
                                std::vector<bool>& used) {
  const Result<Details> details = read_details(documentation);
  if (!details) return fail(details.error());
  used.resize(allowed.size(), false);
  LintReport report;
  for (const Finding& finding : details.value().findings) {
    bool silenced = false;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
      const std::string_view entry = allowed[i];
      const bool names_package = !package.empty() && entry.size() > package.size() &&
                                 entry.compare(0, package.size(), package) == 0 &&
                                 entry[package.size()] == '/';
      if (entry == finding.name ||
          (names_package && entry.substr(package.size() + 1) == finding.name)) {
        silenced = used[i] = true;
      }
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
  return report;
}

void finish_lint(LintReport& report, const std::vector<std::string>& allowed,
                 const std::vector<bool>& used) {
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    bool earlier = false;  // the same name given twice warns once
    for (std::size_t j = 0; j < i; ++j) earlier = earlier || allowed[j] == allowed[i];
    if ((i < used.size() && used[i]) || earlier) continue;
    report.text += "warning: `--allow " + allowed[i] + "` silences nothing\n\n";
    ++report.warnings;
  }
  if (report.warnings > 0) {
    report.text += "warning: " + std::to_string(report.warnings) +
                   (report.warnings == 1 ? " warning emitted\n" : " warnings emitted\n");
  }
}

Result<LintReport> lint(const Documentation& documentation, std::string_view manifest_path,
                        const std::vector<std::string>& allowed) {
  std::vector<bool> used;
  Result<LintReport> report = lint_package(documentation, manifest_path, allowed, {}, used);
  if (report) finish_lint(report.value(), allowed, used);
  return report;
}

}  // namespace quillmark::cli

#include "lint.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "code_span.hpp"
#include "shell_quote.hpp"
#include "terminal_text.hpp"

namespace quillmark::cli {
namespace {

/// The option that silences a name, as the user would type it into a shell.
std::string allow_option(std::string_view name) {
  return code_span("--allow " + shell_quote(name));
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
      return {"optional dependency " + code_span(finding.name) +
                  " is documented, but cargo makes no feature of it: feature " +
                  code_span(finding.enabled_by) + " enables it as " +
                  code_span("dep:" + std::string(finding.name)),
              "document the feature " + code_span(finding.enabled_by) + " instead"};
  }
  return {noun(finding.kind) + code_span(finding.name) + " has no documentation",
          "add a `##` line above it, or " + allow_option(finding.name) +
              " if it is undocumented on purpose"};
}

}  // namespace

Result<LintReport> lint(const Documentation& documentation, std::string_view manifest_path,
                        const std::vector<std::string>& allowed) {
  const Result<Details> details = read_details(documentation);
  if (!details) return fail(details.error());
  LintReport report;
  // Each name allowed, once however often it was given, and whether it has
  // silenced a finding (or been reported for silencing none).
  std::unordered_map<std::string_view, bool> used;
  used.reserve(allowed.size());
  for (const std::string& name : allowed) used.emplace(name, false);
  for (const Finding& finding : details.value().findings) {
    const auto allowance = used.find(finding.name);
    if (allowance != used.end()) {
      allowance->second = true;
      continue;
    }
    const Description description = describe(finding);
    const std::string line = std::to_string(finding.position.line);
    const std::string indent(line.size(), ' ');
    report.text += "warning: " + terminal_safe(description.message) + "\n";
    report.text += indent + "--> " + terminal_safe(manifest_path) + ":" + line + ":" +
                   std::to_string(finding.position.column) + "\n";
    report.text += indent + " |\n";
    report.text += indent + " = help: " + terminal_safe(description.help) + "\n\n";
    ++report.warnings;
  }
  for (const std::string& name : allowed) {
    const auto allowance = used.find(name);
    if (allowance->second) continue;
    allowance->second = true;  // warned about once, however often it was given
    report.text += "warning: " + terminal_safe(allow_option(name)) + " silences nothing\n\n";
    ++report.warnings;
  }
  if (report.warnings > 0) {
    report.text += "warning: " + std::to_string(report.warnings) +
                   (report.warnings == 1 ? " warning emitted\n" : " warnings emitted\n");
  }
  return report;
}

}  // namespace quillmark::cli

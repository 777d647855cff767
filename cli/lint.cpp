/*
 * Turns the findings of a package into warning text, leaving out the names the user allowed.
 * lint_package marks in `used` the `allowed` entries that silenced something, and the marks add up
 * when the same vector is passed for several packages. finish_lint belongs after the last of those
 * calls, since an entry that matches nothing in one package may still match in the next.
 */
#include "lint.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
    // Leaves the switch for the return below it, which words the plain case.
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

Result<LintReport> lint_package(const Documentation& documentation, std::string_view manifest_path,
                                const std::vector<std::string>& allowed, std::string_view package,
                                std::vector<bool>& used) {
  const Result<Details> details = read_details(documentation);
  if (!details) return fail(details.error());
  // Growing the vector keeps the marks of earlier calls; only new slots start as false.
  used.resize(allowed.size(), false);
  // The entries that silence each name here: NAME, and PACKAGE/NAME when
  // PACKAGE is this package.
  std::unordered_map<std::string_view, std::vector<std::size_t>> silencers;
  silencers.reserve(allowed.size());
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    std::string_view name = allowed[i];
    // With package `core`, `core/net` is filed under `net`, while `other/net` keeps its whole
    // text. The size test comes first so that the index stays within the name.
    if (!package.empty() && name.size() > package.size() && name[package.size()] == '/' &&
        name.compare(0, package.size(), package) == 0) {
      name.remove_prefix(package.size() + 1);
    }
    // The keys are views into `allowed`. `net` and `core/net` can share one key, hence a list of
    // indices.
    silencers[name].push_back(i);
  }
  LintReport report;
  for (const Finding& finding : details.value().findings) {
    const auto allowance = silencers.find(finding.name);
    if (allowance != silencers.end()) {
      // Marks every entry for the name, so that finish_lint calls none of them unused.
      for (const std::size_t i : allowance->second) used[i] = true;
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
  return report;
}

void finish_lint(LintReport& report, const std::vector<std::string>& allowed,
                 const std::vector<bool>& used) {
  // Warned about once, however often it was given.
  std::unordered_set<std::string_view> warned;
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    // `used` may be shorter than `allowed`, even empty; an entry past its end counts as unused.
    if ((i < used.size() && used[i]) || !warned.insert(allowed[i]).second) continue;
    report.text += "warning: " + terminal_safe(allow_option(allowed[i])) + " silences nothing\n\n";
    ++report.warnings;
  }
  // The closing count does not count itself, and without warnings the text stays as it was.
  if (report.warnings > 0) {
    report.text += "warning: " + std::to_string(report.warnings) +
                   (report.warnings == 1 ? " warning emitted\n" : " warnings emitted\n");
  }
}

}  // namespace quillmark::cli

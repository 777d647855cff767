// The lint: the manifest's findings as warnings in the form rustc and cargo
// print them, so that editors and CI logs pick them up.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/documentation.hpp"

namespace quillmark::cli {

/// What the lint reports.
struct LintReport {
  /// The warnings, in the form of rustc's; empty when there is none.
  std::string text;
  /// The number of warnings.
  std::size_t warnings = 0;
};

/// The warnings for the findings of one package of several. An `allowed`
/// entry silences a finding by its name, or as `PACKAGE/NAME` in the package
/// named `package`; `used[i]` is set for each entry that silences one.
Result<LintReport> lint_package(const Documentation& documentation, std::string_view manifest_path,
                                const std::vector<std::string>& allowed, std::string_view package,
                                std::vector<bool>& used);

/// Adds to `report` a warning for each `allowed` entry that `used` says
/// silenced nothing (once for a name given twice), then the line that counts
/// the warnings, if there are any.
void finish_lint(LintReport& report, const std::vector<std::string>& allowed,
                 const std::vector<bool>& used);

}  // namespace quillmark::cli

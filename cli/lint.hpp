// The lint: the manifest's findings as warnings in the form rustc and cargo
// print them, so that editors and CI logs pick them up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quillmark/documentation.hpp"

namespace quillmark::cli {

/// The warnings for the findings not silenced by `allowed`, then one for each
/// `allowed` name that silences nothing, then the summary line; empty when
/// there is no warning. `manifest_path` names the manifest in locations.
std::string lint_report(const Documentation& documentation, std::string_view manifest_path,
                        const std::vector<std::string>& allowed, std::size_t& warnings);

}  // namespace quillmark::cli

// The command over the members of a cargo workspace: the packages chosen,
// each one's work in cargo's order of members, one line of summary for each
// of --check, --write and --lint, and with --format json one document for all.
#pragma once

#include <string_view>
#include <vector>

#include "options.hpp"
#include "package_selection.hpp"
#include "workspace_member.hpp"

namespace quillmark::cli {

/// Runs the command over the members chosen from `members` (in cargo's
/// order) and returns its exit status. Paths are shown relative to the
/// current folder.
int run_workspace(const Options& options, const PackageChoice& choice,
                  const std::vector<WorkspaceMember>& members, std::string_view program);

}  // namespace quillmark::cli

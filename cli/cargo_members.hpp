// The members of a workspace as the cargo-built command's Rust entry lists
// them (cargo_members.h), as the workspace run takes them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cargo_members.h"
#include "quillmark/result.hpp"
#include "workspace_member.hpp"

namespace quillmark::cli {

/// Asks `source` for the members of the workspace that `manifest_path` (or
/// the current folder) belongs to, and copies them.
Result<std::vector<WorkspaceMember>> list_members(const qm_member_source& source,
                                                  const std::optional<std::string>& manifest_path);

}  // namespace quillmark::cli

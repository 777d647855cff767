// The `quillmark` command as a whole: command line in, exit status out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/result.hpp"
#include "workspace_member.hpp"

namespace quillmark::cli {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

/// Lists the members of the workspace of the manifest at `manifest_path`,
/// or of the current folder, in cargo's order.
using MemberSource = std::function<Result<std::vector<WorkspaceMember>>(
    const std::optional<std::string>& manifest_path)>;

/// Runs the command with `arguments` (the program's name not among them).
/// `program` is how the user called it ("quillmark", "cargo-quillmark",
/// "cargo quillmark"), for its usage and the commands it suggests. Never throws: whatever escapes,
/// running out of memory included, ends as "error: ..." and exit status 1.
/// `members` lists a workspace's members for the package flags; without it,
/// they are a usage error.
int run(const std::vector<std::string>& arguments, std::string_view program,
        const MemberSource* members = nullptr) noexcept;

}  // namespace quillmark::cli

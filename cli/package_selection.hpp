// Which members of a workspace a run works on, chosen the way cargo chooses
// them from `--workspace`, `--package PACKAGE` and `--exclude PACKAGE`. A
// PACKAGE is a package's name, `NAME@VERSION` (a version of one or two numbers matches
// every version it begins), or a glob pattern over names (`*`, `?`, `[...]`).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/result.hpp"
#include "workspace_member.hpp"

namespace quillmark::cli {

struct PackageChoice {
  bool workspace = false;             ///< --workspace: every member
  std::vector<std::string> packages;  ///< the PACKAGE selectors of --package
  std::vector<std::string> excluded;  ///< the PACKAGE selectors of --exclude, with --workspace
};

struct Selection {
  /// The members chosen, as indices into the list, in the list's order.
  std::vector<std::size_t> members;
  /// What cargo warns about: an --exclude PACKAGE that matched no member.
  std::vector<std::string> warnings;
};

/// Whether `selector` names or matches `member`.
bool selects(std::string_view selector, const WorkspaceMember& member);

/// Whether `pattern` (a glob) matches all of `name`: `*` any run of
/// characters, `?` one, `[abc]`, `[a-z]` and `[!a-z]` one of a set.
bool glob_matches(std::string_view pattern, std::string_view name);

/// The members chosen. A --package PACKAGE that matches no member fails, as a
/// PACKAGE that cannot be read does, in the words cargo uses.
Result<Selection> select_members(const std::vector<WorkspaceMember>& members,
                                 const PackageChoice& choice);

}  // namespace quillmark::cli

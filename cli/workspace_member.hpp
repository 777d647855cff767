// A member of a cargo workspace, as cargo lists it: the plain data that the
// workspace run works from, whoever found it.
#pragma once

#include <optional>
#include <string>

namespace quillmark::cli {

struct WorkspaceMember {
  std::string name;
  std::string version;
  /// The member's Cargo.toml, as cargo gives it (absolute).
  std::string manifest_path;
  /// The README that cargo names for the member, taken relative to the
  /// member's folder; none when it has none.
  std::optional<std::string> readme;
};

}  // namespace quillmark::cli

// Which README a crate read alone names, as cargo picks it: the `readme` of
// its `[package]`, or else README.md, README.txt or README beside the
// manifest; none for `readme = false`.
#pragma once

#include <optional>
#include <string>

#include "quillmark/documentation.hpp"
#include "quillmark/result.hpp"

namespace quillmark::cli {

/// The README of the crate whose manifest, in folder `folder` ("" for the
/// current one), has the documentation `documentation`: a path joined to
/// the folder, or none. Fails for a README inherited from the workspace,
/// which only cargo can resolve, and for a value that is not a string or a
/// boolean.
Result<std::optional<std::string>> package_readme(const Documentation& documentation,
                                                  const std::string& folder);

}  // namespace quillmark::cli

// The findings of the lint: what wants documentation, and what is documented
// but no feature to cargo.
#pragma once

#include <string_view>
#include <vector>

#include "manifest_walk.hpp"

namespace quillmark::engine {

/// Returns, in manifest order, the features that are not documented, the
/// optional dependencies that are not documented and that no feature enables
/// as `dep:NAME`, and the documented dependencies that a feature enables so.
/// A dependency declared in several tables counts once, documented if it is
/// anywhere. `text` is the manifest that the walk read.
std::vector<Finding> find_findings(std::string_view text, const WalkDetails& walk);

}  // namespace quillmark::engine

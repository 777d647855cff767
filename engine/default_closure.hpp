// What `default` enables: the features it names, and everything they name in
// turn, as cargo turns them on.
#pragma once

#include "manifest_walk.hpp"

namespace quillmark::engine {

/// Marks each item of `reading` that `default` enables, directly or through
/// other features: a feature when the feature of its name is turned on, a
/// dependency when the dependency is. The lists are read again from the
/// manifest text, only those of the features reached.
void mark_enabled_by_default(Reading& reading);

}  // namespace quillmark::engine

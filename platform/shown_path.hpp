// How a path is shown to the user in a message.
#pragma once

#include <string>

namespace quillmark {

/// `path` as cargo and rustc show the files of a crate: relative to the
/// current folder when it lies below it, otherwise as it is (a path on
/// another drive, or outside the current folder, stays absolute). A
/// relative `path` is shown as it is.
std::string shown_path(const std::string& path);

}  // namespace quillmark

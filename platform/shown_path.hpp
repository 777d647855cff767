// How paths are shown to the user in messages.
#pragma once

#include <filesystem>
#include <string>

namespace quillmark {

/// `path` as cargo and rustc show the files of a crate: relative to the
/// current folder when it lies below it, otherwise as it is (a path on
/// another drive, or outside the current folder, stays absolute). A
/// relative `path` is shown as it is.
std::string shown_path(const std::string& path);

/// `path` as the command shows the files of a workspace's members: relative
/// to the folder `current` (the current one), `..` and all, or as it is
/// where it has no relative form (another drive on Windows, or no current
/// folder at all).
std::string relative_path(const std::string& path, const std::filesystem::path& current);

}  // namespace quillmark

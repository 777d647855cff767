// Replacing a file's content so that a crash leaves either the old file or
// the new one, never a half-written one.
#pragma once

#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark::cli {

/// Writes `content` to a new file in the same folder as `path` and renames it
/// over the file. A symbolic link is followed: its target is replaced, and
/// the link stays. The file's permission bits are kept. A failure is the
/// rendering of the error, as for reads.
Result<bool> replace_file(const std::string& path, std::string_view content);

}  // namespace quillmark::cli

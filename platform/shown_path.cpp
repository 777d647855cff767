/*
 * Turns paths into the form messages show by comparing their components as text; the file system
 * is asked only for the current folder, never about the path itself.
 */
#include "shown_path.hpp"

#include <filesystem>
#include <system_error>

namespace quillmark {

std::string shown_path(const std::string& path) {
  namespace fs = std::filesystem;
  try {
    const fs::path given = fs::u8path(path);
    if (given.is_relative()) return path;
    std::error_code failed;
    const fs::path current = fs::current_path(failed);
    if (failed) return path;
    const fs::path relative = given.lexically_relative(current);
    // With `/a/b` current, `/a/c/x` comes out as `../c/x` and so stays absolute; an empty result
    // means the roots differ.
    if (relative.empty() || *relative.begin() == "..") return path;
    return relative.u8string();
  } catch (const std::exception&) {
    return path;  // a path the platform cannot convert is shown as it is
  }
}

std::string relative_path(const std::string& path, const std::filesystem::path& current) {
  namespace fs = std::filesystem;
  if (current.empty()) return path;
  const fs::path absolute = fs::u8path(path).lexically_normal();
  const fs::path relative = absolute.lexically_relative(current);
  if (relative.empty()) return absolute.u8string();
  return relative.u8string();
}

}  // namespace quillmark

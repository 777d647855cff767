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
    if (relative.empty() || *relative.begin() == "..") return path;
    return relative.u8string();
  } catch (const std::exception&) {
    return path;  // a path the platform cannot convert is shown as it is
  }
}

}  // namespace quillmark

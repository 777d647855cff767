// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quillmark::test {

// Creates a uniquely named directory under the system's temporary path and deletes the whole tree
// when the object goes out of scope. Copying is disabled, since two owners would both delete the
// same tree.
class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> counter{0};
    // The counter separates directories made within one process, even in the same clock tick; the
    // clock value makes a clash between processes unlikely.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("quillmark-frontend-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overloads report failure without throwing a filesystem_error out of the
    // destructor.
    std::error_code ignored;
    // Gives the owner access again in case a test took it away, since removal must list the
    // directory. Only the top directory is changed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path() const { return path_.string(); }
  std::string path(std::string_view name) const { return (path_ / name).string(); }

  /// Writes `bytes` to the file `name` (relative to the directory) and returns its path.
  std::string write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    // Binary mode keeps line endings exactly as given. Parent directories must already exist.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

  std::string mkdir(std::string_view name) const {
    std::filesystem::create_directories(path_ / name);
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quillmark::test

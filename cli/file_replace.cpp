#include "file_replace.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "io_error.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quillmark::cli {
namespace {

namespace fs = std::filesystem;

std::string error_text(const std::error_code& error) {
  return os_error_debug(error.value());
}

/// The error of the last failed C runtime call, as a code of this platform
/// (on Windows the OS error behind errno).
int last_error() {
#ifdef _WIN32
  if (_doserrno != 0) return static_cast<int>(_doserrno);
#endif
  return errno != 0 ? errno : EIO;
}

/// Flushes a written stream to the disk, so that the rename cannot overtake
/// the data.
bool sync(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

}  // namespace

Result<bool> replace_file(const std::string& path, std::string_view content) {
  std::error_code error;
  fs::path target = fs::u8path(path);
  if (fs::is_symlink(target, error)) {
    target = fs::canonical(target, error);
    if (error) return fail(error_text(error));
  }
  const fs::perms permissions = fs::status(target, error).permissions();
  if (error) return fail(error_text(error));

  // A name of its own beside the target: exclusive creation fails rather
  // than reuse a file that is there.
  const fs::path folder = target.parent_path();
  const auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::FILE* file = nullptr;
  fs::path temporary;
  for (unsigned attempt = 0; file == nullptr; ++attempt) {
    temporary = folder / fs::u8path("." + target.filename().u8string() + ".quillmark-" +
                                    std::to_string((seed + attempt * 7919u) % 1000000007u));
    errno = 0;
#ifdef _WIN32
    _doserrno = 0;
    file = _wfopen(temporary.c_str(), L"wbx");
#else
    file = std::fopen(temporary.c_str(), "wbx");
#endif
    if (file == nullptr && (errno != EEXIST || attempt == 100)) {
      return fail(os_error_debug(last_error()));
    }
  }
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  const int write_error = last_error();
  const bool synced = written && sync(file);
  const int sync_error = last_error();
  if (std::fclose(file) != 0 || !written || !synced) {
    const int code = !written ? write_error : !synced ? sync_error : last_error();
    fs::remove(temporary, error);
    return fail(os_error_debug(code));
  }
  fs::permissions(temporary, permissions, fs::perm_options::replace, error);
  if (!error) fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return fail(error_text(error));
  }
  return true;
}

}  // namespace quillmark::cli

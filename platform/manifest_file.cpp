#include "manifest_file.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "io_error.hpp"
#include "utf8.hpp"

#ifdef _WIN32
#include "wide_text.hpp"
#include "windows_api.hpp"
#endif

namespace quillmark {

namespace {

/// Reserves room in `content` for the rest of `stream`, read up to here, when
/// the stream can tell how long it is (a pipe cannot). False, with errno set,
/// when the read position could not be put back. The first read comes before
/// this, so that a directory still fails there, as it does for Rust.
bool reserve_rest(std::FILE* stream, std::string& content) {
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return true;
  const long end = std::ftell(stream);
  if (std::fseek(stream, here, SEEK_SET) != 0) return false;
  if (end > here && static_cast<unsigned long>(end - here) < content.max_size() - content.size()) {
    content.reserve(content.size() + static_cast<std::size_t>(end - here));
  }
  return true;
}

}  // namespace

#ifdef _WIN32

// Windows: the file is opened and read through Win32 (CreateFileW, ReadFile),
// as Rust's standard library does it, so that a failure carries the Win32
// error code and the FormatMessageW text a Rust program would report. The C
// runtime (_wfopen) would report an errno instead: a directory, for one,
// would give errno 13 where Rust gives `Os { code: 5, kind:
// PermissionDenied, message: "Access is denied." }`. Rust also rewrites very
// long paths into the `\\?\` form; this reader passes the path as it is.

constexpr char kSeparators[] = "/\\";
constexpr char kSeparator = '\\';

Result<std::string> read_handle(void* handle) {
  const HANDLE file = handle;
  std::string content;
  // One allocation for a file that tells its size; a pipe does not.
  LARGE_INTEGER size;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
      static_cast<unsigned long long>(size.QuadPart) < content.max_size()) {
    content.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE) break;  // the writer of a pipe went away: end of input
      return fail(os_error_debug(static_cast<int>(code)));
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  return content;
}

Result<void*> open_for_reading(const std::string& path, unsigned long flags) {
  if (path.find('\0') != std::string::npos) {
    return fail(simple_error_debug("InvalidInput", "strings passed to WinAPI cannot contain NULs"));
  }
  const Result<std::wstring> wide = widen_utf8(path);
  if (!wide) return fail(wide.error());
  const HANDLE file = CreateFileW(wide.value().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(os_error_debug(static_cast<int>(GetLastError())));
  return file;
}

namespace {

/// The whole file at `path`, its bytes as they are (no UTF-8 check).
Result<std::string> read_file(const std::string& path) {
  const Result<void*> opened = open_for_reading(path, 0);
  if (!opened) return fail(opened.error());
  const HANDLE file = opened.value();
  Result<std::string> content = read_handle(file);
  CloseHandle(file);
  return content;
}

}  // namespace

#else

// Unix: fopen and fread set errno as the underlying open and read calls do,
// which is what Rust reports. Opening a directory succeeds there and the
// first read fails with EISDIR, as it does for Rust.

constexpr char kSeparators[] = "/";
constexpr char kSeparator = '/';

namespace {

/// The whole file at `path`, its bytes as they are (no UTF-8 check).
Result<std::string> read_file(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return fail(simple_error_debug("InvalidInput", "file name contained an unexpected NUL byte"));
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fail(os_error_debug(errno != 0 ? errno : EIO));
  Result<std::string> content = read_stream(file);
  std::fclose(file);
  return content;
}

}  // namespace

#endif

/// `directory` joined with a file name as Rust's Path::join does it: no
/// separator after an empty directory or one that already ends in one (nor,
/// on Windows, after a bare drive such as `C:`).
std::string join_path(const std::string& directory, std::string_view name) {
  std::string path = directory;
  bool separator =
      !path.empty() && std::string_view(kSeparators).find(path.back()) == std::string_view::npos;
#ifdef _WIN32
  if (path.size() == 2 && path[1] == ':') separator = false;
#endif
  if (separator) path += kSeparator;
  path += name;
  return path;
}

std::string invalid_utf8_rendering() {
  return simple_error_debug("InvalidData", "stream did not contain valid UTF-8");
}

Result<std::string> read_text_file(const std::string& path) {
  Result<std::string> bytes = read_file(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(bytes.value())) return fail(invalid_utf8_rendering());
  return bytes;
}

Result<std::string> read_stream(std::FILE* stream) {
  std::string content;
  char buffer[16384];
  bool reserved = false;
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
    content.append(buffer, got);
    if (got == sizeof buffer) {
      if (!reserved) {
        // More to come: room for all of it at once, when the stream tells its size.
        reserved = true;
        if (!reserve_rest(stream, content)) return fail(os_error_debug(errno != 0 ? errno : EIO));
      }
      continue;
    }
    if (std::ferror(stream) == 0) break;  // end of the stream
    const int code = errno != 0 ? errno : EIO;
    if (code == EINTR) {  // interrupted by a signal: Rust retries, so do we
      std::clearerr(stream);
      continue;
    }
    return fail(os_error_debug(code));
  }
  return content;
}

}  // namespace quillmark

#include "text_file.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "io_error.hpp"
#include "utf8.hpp"

#ifdef _WIN32
#include "wide_text.hpp"
#include "windows_api.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmark {

namespace {

/// The size of a read once the file's announced size is filled, or when it
/// announces none.
constexpr std::size_t kChunk = 16384;

/// Makes `content` as long as the file announces (`size`, 0 for none), for
/// the reads to fill in place.
void make_room(std::string& content, std::uint64_t size) {
  if (size > 0 && size < content.max_size()) content.resize(static_cast<std::size_t>(size));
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

namespace {

/// Reads into `buffer`: the bytes got, 0 at the end (the writer of a pipe
/// going away ends it), or -1 with the Win32 error in `error`.
long long read_some(HANDLE file, char* buffer, std::size_t size, int& error) {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
  if (ReadFile(file, buffer, wanted, &got, nullptr)) return got;
  const DWORD code = GetLastError();
  if (code == ERROR_BROKEN_PIPE) return 0;
  error = static_cast<int>(code);
  return -1;
}

/// The size the open file announces; 0 for none (a pipe, a console).
std::uint64_t announced_size(HANDLE file) {
  LARGE_INTEGER size;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace

FileHandle standard_input() {
  return GetStdHandle(STD_INPUT_HANDLE);
}

Result<void*> open_for_reading(const std::string& path, unsigned long flags) {
  if (Result<void> usable = check_path(path); !usable) return fail(std::move(usable).error());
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
  Result<std::string> content = read_open_file(file);
  CloseHandle(file);
  return content;
}

}  // namespace

#else

// Unix: open and read set errno, which is what Rust reports. Opening a
// directory succeeds there and the first read fails with EISDIR, as it does
// for Rust.

constexpr char kSeparators[] = "/";
constexpr char kSeparator = '/';

namespace {

/// Reads into `buffer`: the bytes got, 0 at the end, or -1 with the errno in
/// `error`. A read interrupted by a signal is retried, as Rust retries it.
long long read_some(int fd, char* buffer, std::size_t size, int& error) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return got;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

/// The size the open file announces; 0 for none (a pipe, a terminal).
std::uint64_t announced_size(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

/// The whole file at `path`, its bytes as they are (no UTF-8 check).
Result<std::string> read_file(const std::string& path) {
  if (Result<void> usable = check_path(path); !usable) return fail(std::move(usable).error());
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(os_error_debug(errno));
  Result<std::string> content = read_open_file(fd);
  ::close(fd);
  return content;
}

}  // namespace

FileHandle standard_input() {
  return STDIN_FILENO;
}

#endif

Result<void> check_path(const std::string& path) {
  if (path.find('\0') == std::string::npos) return {};
    // Rust's words for it on each system.
#ifdef _WIN32
  return fail(simple_error_debug("InvalidInput", "strings passed to WinAPI cannot contain NULs"));
#else
  return fail(simple_error_debug("InvalidInput", "file name contained an unexpected NUL byte"));
#endif
}

Result<std::string> read_open_file(FileHandle file) {
  // The announced size in place, then whatever the file has gained
  // meanwhile, or all of it when it announces none, a chunk at a time.
  std::string content;
  make_room(content, announced_size(file));
  std::size_t got = 0;
  char buffer[kChunk];
  int error = 0;
  for (;;) {
    const bool in_place = got < content.size();
    const long long read = in_place ? read_some(file, &content[got], content.size() - got, error)
                                    : read_some(file, buffer, sizeof buffer, error);
    if (read < 0) return fail(os_error_debug(error));
    if (read == 0) break;
    if (!in_place) content.append(buffer, static_cast<std::size_t>(read));
    got += static_cast<std::size_t>(read);
  }
  content.resize(got);
  return content;
}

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

}  // namespace quillmark

#include "text_file.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "io_error.hpp"
#include "quillmark/text_place.hpp"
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

/// The size of a read.
constexpr std::size_t kChunk = 16384;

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

Result<FileHandle> open_for_reading(const std::string& path, Accept accept) {
  if (Result<void> usable = check_path(path); !usable) return fail(std::move(usable).error());
  const Result<std::wstring> wide = widen_utf8(path);
  if (!wide) return fail(wide.error());
  // FILE_FLAG_BACKUP_SEMANTICS opens a directory too; without it, opening
  // one fails with ERROR_ACCESS_DENIED, as it does for Rust.
  const DWORD flags = accept == Accept::RegularFileOrDirectory ? FILE_FLAG_BACKUP_SEMANTICS : 0;
  const HANDLE file = CreateFileW(wide.value().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(os_error_debug(static_cast<int>(GetLastError())));
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_DISK || (type == FILE_TYPE_PIPE && accept == Accept::RegularFileOrPipe)) {
    return file;
  }
  CloseHandle(file);
  return fail(not_regular_file(type == FILE_TYPE_PIPE   ? "a named pipe"
                               : type == FILE_TYPE_CHAR ? "a character device"
                                                        : "a special file"));
}

void close_file(FileHandle file) {
  CloseHandle(file);
}

#else

// Unix: open and read set errno, which is what Rust reports.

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

/// What the file is, for a refusal.
const char* kind_of(mode_t mode) {
  return S_ISDIR(mode)    ? "a directory"
         : S_ISFIFO(mode) ? "a named pipe"
         : S_ISSOCK(mode) ? "a socket"
         : S_ISCHR(mode)  ? "a character device"
         : S_ISBLK(mode)  ? "a block device"
                          : "a special file";
}

/// Why a file of this mode is not opened, or read; empty when it may be.
std::string refusal(mode_t mode, Accept accept) {
  if (S_ISREG(mode)) return std::string();
  if (S_ISFIFO(mode) && accept == Accept::RegularFileOrPipe) return std::string();
  if (S_ISDIR(mode)) {
    // Rust opens a directory, and then fails to read it.
    return accept == Accept::RegularFileOrDirectory ? std::string() : os_error_debug(EISDIR);
  }
  return not_regular_file(kind_of(mode));
}

/// Opens `name` relative to the open folder `folder` (or the working folder
/// for AT_FDCWD) as open_for_reading describes; a symbolic link is followed
/// only where `follow` says so, and otherwise fails as O_NOFOLLOW fails.
Result<FileHandle> open_checked(int folder, const char* name, Accept accept, bool follow) {
  // Opening a named pipe waits for a writer, and opening a device may act on
  // it: the kind is known before the open, and checked again after it.
  struct stat named;
  if (::fstatat(folder, name, &named, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(os_error_debug(errno));
  }
  if (S_ISLNK(named.st_mode)) return fail(os_error_debug(ELOOP));
  if (std::string refused = refusal(named.st_mode, accept); !refused.empty()) return fail(refused);
  // A pipe asked for is opened as Rust opens it, waiting for its writer.
  const int nonblocking = S_ISFIFO(named.st_mode) ? 0 : O_NONBLOCK;
  const int no_link = follow ? 0 : O_NOFOLLOW;
  int fd = -1;
  do {
    fd = ::openat(folder, name, O_RDONLY | O_NOCTTY | O_CLOEXEC | nonblocking | no_link);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(os_error_debug(errno));
  struct stat opened;
  std::string refused;
  if (::fstat(fd, &opened) != 0) {
    refused = os_error_debug(errno);
  } else {
    refused = refusal(opened.st_mode, accept);
  }
  if (!refused.empty()) {
    ::close(fd);
    return fail(refused);
  }
  // Reads wait for data again: a pipe that took the name's place since the
  // stat is read as any pipe (for a regular file the flag changes nothing).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

Result<FileHandle> open_for_reading(const std::string& path, Accept accept) {
  if (Result<void> usable = check_path(path); !usable) return fail(std::move(usable).error());
  return open_checked(AT_FDCWD, path.c_str(), accept, true);
}

Result<FileHandle> open_for_reading_at(FileHandle folder, const std::string& name, Accept accept) {
  if (Result<void> usable = check_path(name); !usable) return fail(std::move(usable).error());
  return open_checked(folder, name.c_str(), accept, false);
}

void close_file(FileHandle file) {
  ::close(file);
}

FileHandle standard_input() {
  return STDIN_FILENO;
}

#endif

Result<void> check_path(const std::string& path) {
  // Rust's words for it on each system.
  if (path.find('\0') == std::string::npos) return {};
#ifdef _WIN32
  return fail(simple_error_debug("InvalidInput", "strings passed to WinAPI cannot contain NULs"));
#else
  return fail(simple_error_debug("InvalidInput", "file name contained an unexpected NUL byte"));
#endif
}

namespace {

/// Reads the open file to its end, into one allocation of `announced`, its
/// announced size (0 for none); the reads go through a buffer that stays in
/// the cache (the kernel's copy straight into fresh memory took a fifth
/// longer on a 200 MB manifest than this one more copy).
Result<std::string> read_announced(FileHandle file, std::uint64_t announced) {
  std::string content;
  if (announced < content.max_size()) content.reserve(static_cast<std::size_t>(announced));
  char buffer[kChunk];
  int error = 0;
  for (;;) {
    const long long read = read_some(file, buffer, sizeof buffer, error);
    if (read < 0) return fail(os_error_debug(error));
    if (read == 0) break;
    content.append(buffer, static_cast<std::size_t>(read));
  }
  return content;
}

}  // namespace

Result<std::string> read_open_file(FileHandle file) {
  return read_announced(file, announced_size(file));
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

Result<std::string> utf8_text(std::string bytes) {
  const std::size_t bad = first_invalid_utf8(bytes);
  if (bad == std::string_view::npos) return bytes;
  // Columns are counted after a byte order mark, as an editor counts them.
  const std::size_t mark = std::string_view(bytes).substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  return Failure{invalid_utf8_rendering(),
                 {place_at(std::string_view(bytes).substr(mark), bad - mark)},
                 "the file must be UTF-8, as cargo reads it; save it in that encoding"};
}

std::string not_regular_file(std::string_view what) {
  std::string text = "it is ";
  text += what;
  text += ", not a regular file";
  return text;
}

Result<std::optional<std::string>> read_text_file(const std::string& path, Accept accept,
                                                  std::uint64_t max_size) {
  const Result<FileHandle> opened = open_for_reading(path, accept);
  if (!opened) return fail(opened.error());
  const FileHandle file = opened.value();
  const std::uint64_t announced = announced_size(file);
  if (announced > max_size) {
    close_file(file);
    return std::optional<std::string>();
  }
  Result<std::string> bytes = read_announced(file, announced);
  close_file(file);
  if (!bytes) return fail(std::move(bytes).error());
  Result<std::string> text = utf8_text(std::move(bytes).value());
  if (!text) return std::move(text).failure();
  return std::optional<std::string>(std::move(text).value());
}

}  // namespace quillmark

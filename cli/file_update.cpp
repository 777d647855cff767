#include "file_update.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io_error.hpp"
#include "rename_failure.hpp"

#ifdef _WIN32
#include "manifest_file.hpp"
#include "utf8.hpp"
#include "windows_api.hpp"
// After <windows.h>, which it needs.
#include <aclapi.h>
#ifdef _MSC_VER
// Access control is advapi32's, whichever build links the command.
#pragma comment(lib, "advapi32.lib")
#endif
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace quillmark::cli {
namespace {

const char* const kFileChanged = "the file changed while it was being updated; nothing was written";

// What a FileUpdate holds once its file is closed, or moved to another one.
#ifdef _WIN32
const HANDLE kNoHandle = INVALID_HANDLE_VALUE;
void close_handle(HANDLE handle) {
  CloseHandle(handle);
}
#else
constexpr int kNoHandle = -1;
void close_handle(int fd) {
  ::close(fd);
}
#endif

void at_step(const ReplaceOptions& options, std::string_view step) {
  if (options.hook.at != nullptr) options.hook.at(options.hook.context, step);
}

/// Whether two identities are the same file.
bool same_file(const FileUpdate::Identity& a, const FileUpdate::Identity& b) {
  return a.device == b.device && a.file == b.file;
}

/// Whether two identities are the same file with the same size and time of
/// its last change.
bool same_state(const FileUpdate::Identity& a, const FileUpdate::Identity& b) {
  return same_file(a, b) && a.size == b.size && a.modified == b.modified &&
         a.modified_nanoseconds == b.modified_nanoseconds;
}

/// A hidden name for the temporary file, whose length does not depend on the
/// file's own name (so that a name near the system's limit can be replaced).
/// It need not be secret, only unlikely to be taken: the file is created
/// exclusively, and another name is tried when it is.
std::string temporary_file_name(unsigned long process, unsigned attempt) {
  std::uint64_t x =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= static_cast<std::uint64_t>(process) << 32;
  x += 0x9E3779B97F4A7C15u * (attempt + 1u);
  // SplitMix64's finaliser spreads the bits.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  std::string name = ".quillmark-";
  for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(x >> shift) & 0xFu];
  name += ".tmp";
  return name;
}

constexpr unsigned kNameAttempts = 100;

/// The name of the attempt: the tests' first name, or one drawn afresh.
std::string candidate_name(const ReplaceOptions& options, unsigned long process, unsigned attempt) {
  if (attempt == 0 && !options.first_temporary_name.empty()) return options.first_temporary_name;
  return temporary_file_name(process, attempt);
}

}  // namespace

#ifndef _WIN32

// POSIX: the file is opened once; its folder is opened once, and every later
// step names the file relative to that folder (fstatat, faccessat, openat,
// renameat), so that neither the file nor the folder can be swapped under the
// update unnoticed.

namespace {

std::string not_regular_file(mode_t mode) {
  const char* what = S_ISDIR(mode)    ? "a directory"
                     : S_ISFIFO(mode) ? "a named pipe"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                                      : "a special file";
  return std::string("it is ") + what + ", not a regular file";
}

FileUpdate::Identity identity_of(const struct stat& status) {
  FileUpdate::Identity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.file = static_cast<std::uint64_t>(status.st_ino);
  identity.size = static_cast<std::uint64_t>(status.st_size);
#ifdef __APPLE__
  identity.modified = static_cast<std::int64_t>(status.st_mtimespec.tv_sec);
  identity.modified_nanoseconds = static_cast<std::int64_t>(status.st_mtimespec.tv_nsec);
#else
  identity.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  identity.modified_nanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
#endif
  return identity;
}

/// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened) : fd(opened) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

/// The new file while it is written: closed, and removed again unless it was
/// renamed, when it goes out of scope.
struct Temporary {
  int folder;
  int fd = -1;
  std::string name;  ///< empty while it has none, and once it is renamed

  explicit Temporary(int folder_fd) : folder(folder_fd) {}
  ~Temporary() { discard(); }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  void discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!name.empty()) ::unlinkat(folder, name.c_str(), 0);
    name.clear();
  }
};

/// The folder, opened so that files can be named relative to it. A folder
/// the user may enter and write to but not list is opened for paths only.
int open_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (fd < 0 && errno == EACCES) fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  return fd;
}

/// Creates a temporary file under a name of its own, readable and writable
/// by its owner only. Returns 0, or the errno of the failure.
int create_named(Temporary& temporary, const ReplaceOptions& options) {
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = candidate_name(options, static_cast<unsigned long>(::getpid()), attempt);
    const int fd = ::openat(temporary.folder, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      temporary.fd = fd;
      temporary.name = std::move(name);
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) return errno;
  }
  return EEXIST;
}

#if defined(__linux__) && defined(O_TMPFILE)

/// Creates an unnamed file in the folder, which a killed process leaves
/// nothing of. False where the kernel or the file system has none.
bool create_unnamed(Temporary& temporary) {
  temporary.fd = ::openat(temporary.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  return temporary.fd >= 0;
}

/// Gives the complete unnamed file a name, through /proc, which needs no
/// privilege. Returns 0, or the errno of the failure.
int name_unnamed(Temporary& temporary, const ReplaceOptions& options) {
  const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd);
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = candidate_name(options, static_cast<unsigned long>(::getpid()), attempt);
    if (::linkat(AT_FDCWD, self.c_str(), temporary.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary.name = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

#endif

/// Writes the pieces, gives the file the owner, group and permissions of the
/// file it replaces, and flushes it to the disk. Returns 0, or the errno of
/// the failure.
int fill(int fd, const std::vector<std::string_view>& pieces, uid_t owner, gid_t group,
         mode_t mode) {
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const ssize_t written = ::write(fd, piece.data(), piece.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      piece.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  // The owner before the mode: a change of owner clears the set-user-ID and
  // set-group-ID bits. Only a privileged process may give a file away; any
  // process may give it one of its own groups. Neither is needed for the
  // update, so a refusal is no failure.
  struct stat status;
  if (::fstat(fd, &status) == 0 && (status.st_uid != owner || status.st_gid != group)) {
    if (::fchown(fd, owner, group) != 0 && status.st_gid != group) {
      if (::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
        // Keeps the user's own group.
      }
    }
  }
  if (::fchmod(fd, mode & 07777) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

Result<FileUpdate> FileUpdate::open(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return fail(simple_error_debug("InvalidInput", "file name contained an unexpected NUL byte"));
  }
  // A file that is not a regular one is refused before it is opened (opening
  // a named pipe waits for a writer; opening a device may act on it), and
  // again on the descriptor, should the name have changed in between.
  struct stat named;
  if (::stat(path.c_str(), &named) != 0) return fail(os_error_debug(errno));
  if (!S_ISREG(named.st_mode)) return fail(not_regular_file(named.st_mode));
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(os_error_debug(errno));
  FileUpdate file(path, fd);
  struct stat opened;
  if (::fstat(fd, &opened) != 0) return fail(os_error_debug(errno));
  if (!S_ISREG(opened.st_mode)) return fail(not_regular_file(opened.st_mode));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  // One allocation of the size the file has; what it gains meanwhile is
  // appended.
  std::string& content = file.content_;
  if (opened.st_size > 0 && static_cast<std::uint64_t>(opened.st_size) < content.max_size()) {
    content.resize(static_cast<std::size_t>(opened.st_size));
  }
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t read = ::read(fd, &content[got], content.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return fail(os_error_debug(errno));
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  const bool complete = got < content.size();
  content.resize(got);
  char buffer[16384];
  while (!complete) {
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return fail(os_error_debug(errno));
    if (read == 0) break;
    content.append(buffer, static_cast<std::size_t>(read));
  }

  struct stat read_status;
  if (::fstat(fd, &read_status) != 0) return fail(os_error_debug(errno));
  file.identity_ = identity_of(read_status);
  file.mode_ = static_cast<unsigned long>(read_status.st_mode);
  file.owner_ = static_cast<unsigned long>(read_status.st_uid);
  file.group_ = static_cast<unsigned long>(read_status.st_gid);
  return Result<FileUpdate>(std::move(file));
}

Result<void> FileUpdate::replace(const std::vector<std::string_view>& pieces,
                                 const ReplaceOptions& options) {
  // Where the file that was opened is: the target of a link, as the link
  // stands now. That the name found there is still the file opened is
  // checked on the folder, once open.
  char* const resolved = ::realpath(path_.c_str(), nullptr);
  if (resolved == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return fail(kFileChanged);
    return fail(os_error_debug(errno));
  }
  const std::string real(resolved);
  std::free(resolved);
  const std::size_t slash = real.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : real.substr(0, slash);
  const std::string name = real.substr(slash + 1);
  const Descriptor directory(open_folder(folder));
  if (directory.fd < 0)
    return fail("can't open its folder " + folder + ": " + os_error_debug(errno));

  struct stat entry;
  if (::fstatat(directory.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(entry.st_mode) || !same_file(identity_of(entry), identity_)) {
    return fail(kFileChanged);
  }
  // As `cp` onto the file would be: refused unless the user may write it.
  if (::faccessat(directory.fd, name.c_str(), W_OK, AT_EACCESS) != 0) {
    return fail(os_error_debug(errno));
  }

  const auto owner = static_cast<uid_t>(owner_);
  const auto group = static_cast<gid_t>(group_);
  const auto mode = static_cast<mode_t>(mode_);
  Temporary temporary(directory.fd);
  const auto created_named = [&]() -> Result<void> {
    const int error = create_named(temporary, options);
    if (error != 0) {
      return fail("can't create a file in its folder " + folder + ": " + os_error_debug(error));
    }
    return {};
  };
  bool unnamed = false;
#if defined(__linux__) && defined(O_TMPFILE)
  unnamed = options.unnamed_temporary && create_unnamed(temporary);
#endif
  if (!unnamed) {
    if (auto created = created_named(); !created) return created;
  }
  at_step(options, "temporary-created");
  if (const int error = fill(temporary.fd, pieces, owner, group, mode)) {
    return fail(os_error_debug(error));
  }
  at_step(options, "before-rename");
#if defined(__linux__) && defined(O_TMPFILE)
  // The complete file gets a name only now, so that a process killed before
  // leaves nothing of it.
  if (unnamed && name_unnamed(temporary, options) != 0) {
    // No /proc, or no hard links on this file system: the named way.
    temporary.discard();
    if (auto created = created_named(); !created) return created;
    if (const int fill_error = fill(temporary.fd, pieces, owner, group, mode)) {
      return fail(os_error_debug(fill_error));
    }
  }
#endif

  // The last look: the name must still stand for the file that was read, as
  // it was read. (A rename never follows a link, so a swap after this look
  // can only replace whatever then stands under the name in this folder.)
  if (::fstatat(directory.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(entry.st_mode) || !same_state(identity_of(entry), identity_)) {
    return fail(kFileChanged);
  }
  if (::renameat(directory.fd, temporary.name.c_str(), directory.fd, name.c_str()) != 0) {
    return fail(rename_failure(errno, directory.fd));
  }
  temporary.name.clear();
  // The rename itself on the disk; where a folder cannot be synced, it
  // happens in the file system's own time.
  if (::fsync(directory.fd) != 0) {
    // Not a failure of the update.
  }
  return {};
}

#else  // _WIN32

// Windows: the file is opened once with CreateFileW; its final path, links
// resolved, comes from that handle (GetFinalPathNameByHandleW), and its
// identity from the handle too (volume serial number and file index). The
// temporary file is created with CREATE_NEW and no sharing, given the file's
// access control list before anything is written to it, and renamed over the
// file with MoveFileExW. Failures carry the Win32 error code, as Rust's
// std::fs reports them.

namespace {

std::string win32_error(DWORD code) {
  return os_error_debug(static_cast<int>(code));
}

/// A path for messages: UTF-8, without the `\\?\` prefix of a final path.
std::string shown_path(const std::wstring& path) {
  std::wstring shown = path;
  if (shown.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    shown = L"\\\\" + shown.substr(8);
  } else if (shown.rfind(L"\\\\?\\", 0) == 0) {
    shown = shown.substr(4);
  }
  return wtf8_from_utf16(std::u16string(shown.begin(), shown.end()));
}

FileUpdate::Identity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  FileUpdate::Identity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return identity;
}

/// Closes a handle when it goes out of scope.
struct OwnedHandle {
  HANDLE handle;
  explicit OwnedHandle(HANDLE opened) : handle(opened) {}
  ~OwnedHandle() { close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  bool valid() const { return handle != INVALID_HANDLE_VALUE; }
  void close() {
    if (valid()) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
};

/// The path of the open file, links resolved, in the `\\?\` form; empty on
/// failure.
std::wstring final_path(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file, &path[0], static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // too small: `length` is the size needed
  }
}

std::string not_regular_file(const char* what) {
  return std::string("it is ") + what + ", not a regular file";
}

/// A file's access control list (its DACL), to be given to another file.
class AccessControl {
 public:
  AccessControl() = default;
  ~AccessControl() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  AccessControl(const AccessControl&) = delete;
  AccessControl& operator=(const AccessControl&) = delete;

  /// Reads the list of the open `file`, whose handle must carry READ_CONTROL.
  /// Returns 0, or the Win32 error of the failure. On a volume that keeps no
  /// access control (FAT, some network shares) there is nothing to read, and
  /// nothing is given to the other file either.
  DWORD read(HANDLE file) {
    DWORD flags = 0;
    if (GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
        (flags & FILE_PERSISTENT_ACLS) == 0) {
      return ERROR_SUCCESS;
    }
    const DWORD error = GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, &dacl_, nullptr, &descriptor_);
    if (error != ERROR_SUCCESS) return error;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor_, &control, &revision)) return GetLastError();
    protected_ = (control & SE_DACL_PROTECTED) != 0;
    return ERROR_SUCCESS;
  }

  /// Gives the list read to the open `file`, whose handle must carry
  /// WRITE_DAC (which the owner of a file may always have). A list that
  /// inherits from the folder inherits again from the new file's folder,
  /// which is the same; a protected one is kept as it is. Returns 0, or the
  /// Win32 error of the failure.
  DWORD apply(HANDLE file) const {
    if (descriptor_ == nullptr) return ERROR_SUCCESS;
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    // A null list (no access control: everyone may do anything) stays null.
    return SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, dacl_, nullptr);
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;  ///< holds the list; null when none was read
  PACL dacl_ = nullptr;
  bool protected_ = false;  ///< whether the list keeps the folder's inheritable entries out
};

/// Writes all of `piece`; false with GetLastError set on failure.
bool write_piece(HANDLE file, std::string_view piece) {
  while (!piece.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, piece.data(), chunk, &written, nullptr)) return false;
    piece.remove_prefix(written);
  }
  return true;
}

}  // namespace

Result<FileUpdate> FileUpdate::open(const std::string& path) {
  // Shared, as Rust opens files: another program may go on using the file,
  // and it may be replaced while open. FILE_FLAG_BACKUP_SEMANTICS opens a
  // directory too, so that it is refused below as what it is rather than
  // with ERROR_ACCESS_DENIED.
  const Result<void*> opened = open_for_reading(path, FILE_FLAG_BACKUP_SEMANTICS);
  if (!opened) return fail(opened.error());
  const HANDLE handle = opened.value();
  FileUpdate file(path, handle);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_PIPE) return fail(not_regular_file("a named pipe"));
  if (type == FILE_TYPE_CHAR) return fail(not_regular_file("a character device"));
  if (type != FILE_TYPE_DISK) return fail(not_regular_file("a special file"));
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return fail(win32_error(GetLastError()));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fail(not_regular_file("a directory"));
  }

  Result<std::string> content = read_handle(handle);
  if (!content) return fail(std::move(content).error());
  file.content_ = std::move(content).value();
  if (!GetFileInformationByHandle(handle, &info)) return fail(win32_error(GetLastError()));
  file.identity_ = identity_of(info);
  file.mode_ = info.dwFileAttributes;
  return Result<FileUpdate>(std::move(file));
}

Result<void> FileUpdate::replace(const std::vector<std::string_view>& pieces,
                                 const ReplaceOptions& options) {
  // The file that was opened, wherever a link led: its final path.
  const std::wstring target = final_path(handle_);
  if (target.empty()) return fail(win32_error(GetLastError()));
  const std::size_t separator = target.find_last_of(L'\\');
  if (separator == std::wstring::npos) return fail(kFileChanged);
  const std::wstring folder = target.substr(0, separator);
  // As `cp` onto a read-only file would be.
  if ((mode_ & FILE_ATTRIBUTE_READONLY) != 0) return fail(win32_error(ERROR_ACCESS_DENIED));

  // Who may do what with the file: the new one gets the same, not what its
  // folder gives new files. (The handle was opened for reading, which
  // includes READ_CONTROL.)
  AccessControl access;
  if (const DWORD error = access.read(handle_)) return fail(win32_error(error));

  // The temporary file: new (never one that is there), shared with no one
  // while it is written.
  std::wstring temporary;
  OwnedHandle file(INVALID_HANDLE_VALUE);
  for (unsigned attempt = 0; !file.valid(); ++attempt) {
    const std::string name = candidate_name(options, GetCurrentProcessId(), attempt);
    temporary = folder + L"\\" + std::wstring(name.begin(), name.end());
    file.handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.valid()) break;
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) ||
        attempt + 1 == kNameAttempts) {
      return fail("can't create a file in its folder " + shown_path(folder) + ": " +
                  win32_error(error));
    }
  }
  // Removes the temporary file unless it was renamed; closed first, since
  // a file open without FILE_SHARE_DELETE cannot be deleted.
  struct Remove {
    OwnedHandle& file;
    const std::wstring& path;
    bool keep = false;
    ~Remove() {
      if (keep) return;
      file.close();
      DeleteFileW(path.c_str());
    }
  } remove{file, temporary};

  // Before the first byte is written: the content is never readable by
  // anyone the file itself does not admit.
  if (const DWORD error = access.apply(file.handle)) return fail(win32_error(error));
  at_step(options, "temporary-created");
  for (const std::string_view piece : pieces) {
    if (!write_piece(file.handle, piece)) return fail(win32_error(GetLastError()));
  }
  // The attributes that a file keeps (hidden, system, and the like).
  const DWORD kept = mode_ & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (kept != 0) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = kept;
    if (!SetFileInformationByHandle(file.handle, FileBasicInfo, &basic, sizeof basic)) {
      return fail(win32_error(GetLastError()));
    }
  }
  if (!FlushFileBuffers(file.handle)) return fail(win32_error(GetLastError()));
  file.close();
  at_step(options, "before-rename");

  // The last look: the final path must still stand for the file that was
  // read, as it was read, and not for a link.
  {
    OwnedHandle now(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!now.valid() || !GetFileInformationByHandle(now.handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !same_state(identity_of(info), identity_)) {
      return fail(kFileChanged);
    }
  }
  // A file open elsewhere without FILE_SHARE_DELETE cannot be replaced; ours
  // must not stand in the way.
  close_handle(handle_);
  handle_ = kNoHandle;
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(win32_error(GetLastError()));
  }
  remove.keep = true;
  return {};
}

#endif

FileUpdate::FileUpdate(FileUpdate&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(other.handle_),
      content_(std::move(other.content_)),
      identity_(other.identity_),
      mode_(other.mode_),
      owner_(other.owner_),
      group_(other.group_) {
  other.handle_ = kNoHandle;
}

FileUpdate::~FileUpdate() {
  if (handle_ != kNoHandle) close_handle(handle_);
}

}  // namespace quillmark::cli

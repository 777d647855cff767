// FileUpdate on POSIX systems, Linux's unnamed temporary files among them
// (compiled to nothing on Windows). The file is opened once; its folder is
// opened once, and every later step names the file relative to that folder
// (fstatat, faccessat, openat, renameat), so that neither the file nor the
// folder can be swapped under the update unnoticed.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "file_attributes.hpp"
#include "file_update.hpp"
#include "file_update_shared.hpp"
#include "io_error.hpp"
#include "rename_failure.hpp"
#include "terminal_text.hpp"
#include "text_file.hpp"

namespace quillmark::cli {

namespace {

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
  for (unsigned attempt = 0; attempt < update::kNameAttempts; ++attempt) {
    std::string name =
        update::candidate_name(options, static_cast<unsigned long>(::getpid()), attempt);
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
  for (unsigned attempt = 0; attempt < update::kNameAttempts; ++attempt) {
    std::string name =
        update::candidate_name(options, static_cast<unsigned long>(::getpid()), attempt);
    if (::linkat(AT_FDCWD, self.c_str(), temporary.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary.name = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

#endif

/// Writes the pieces, gives the file the owner, group, permissions and
/// extended attributes of the file `from` that it replaces, and flushes it
/// to the disk.
Result<void> fill(int from, int fd, const std::vector<std::string_view>& pieces, uid_t owner,
                  gid_t group, mode_t mode) {
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const ssize_t written = ::write(fd, piece.data(), piece.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return fail(os_error_debug(errno));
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
  // The permissions last: until then the file is its owner's alone.
  if (auto taken = take_attributes(from, fd, mode, group); !taken) return taken;
  if (::fsync(fd) != 0) return fail(os_error_debug(errno));
  return {};
}

}  // namespace

Result<FileUpdate> FileUpdate::open(const std::string& path) {
  const Result<FileHandle> opened = open_for_reading(path, Accept::RegularFileOrDirectory);
  if (!opened) return fail(opened.error());
  const int fd = opened.value();
  FileUpdate file(path, fd);
  struct stat status;
  if (::fstat(fd, &status) != 0) return fail(os_error_debug(errno));
  if (S_ISDIR(status.st_mode)) return fail(not_regular_file("a directory"));

  Result<std::string> content = read_open_file(fd);
  if (!content) return fail(std::move(content).error());
  file.content_ = std::move(content).value();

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
    if (errno == ENOENT || errno == ENOTDIR) return fail(update::kFileChanged);
    return fail(os_error_debug(errno));
  }
  const std::string real(resolved);
  std::free(resolved);
  const std::size_t slash = real.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : real.substr(0, slash);
  const std::string name = real.substr(slash + 1);
  const Descriptor directory(open_folder(folder));
  if (directory.fd < 0)
    return fail("can't open its folder " + terminal_safe(folder) + ": " + os_error_debug(errno));

  struct stat entry;
  if (::fstatat(directory.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(entry.st_mode) || !update::same_file(identity_of(entry), identity_)) {
    return fail(update::kFileChanged);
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
      return fail("can't create a file in its folder " + terminal_safe(folder) + ": " +
                  os_error_debug(error));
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
  update::at_step(options, "temporary-created");
  if (auto filled = fill(handle_, temporary.fd, pieces, owner, group, mode); !filled) return filled;
  update::at_step(options, "before-rename");
#if defined(__linux__) && defined(O_TMPFILE)
  // The complete file gets a name only now, so that a process killed before
  // leaves nothing of it.
  if (unnamed && name_unnamed(temporary, options) != 0) {
    // No /proc, or no hard links on this file system: the named way.
    temporary.discard();
    if (auto created = created_named(); !created) return created;
    if (auto filled = fill(handle_, temporary.fd, pieces, owner, group, mode); !filled) {
      return filled;
    }
  }
#endif

  // The last look: the name must still stand for the file that was read, as
  // it was read. (A rename never follows a link, so a swap after this look
  // can only replace whatever then stands under the name in this folder.)
  if (::fstatat(directory.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(entry.st_mode) || !update::same_state(identity_of(entry), identity_)) {
    return fail(update::kFileChanged);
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

const FileUpdate::Handle FileUpdate::kNoHandle = -1;

void FileUpdate::close_handle(Handle handle) {
  ::close(handle);
}

}  // namespace quillmark::cli

#endif  // !_WIN32

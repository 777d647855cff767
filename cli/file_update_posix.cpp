// FileUpdate on POSIX systems, Linux's unnamed temporary files among them
// (compiled to nothing on Windows). The file's folder is opened once, with
// the file: the folder of the path as given, then, for each symbolic link,
// the folder its target names, relative to the one before. Every later step
// names the file relative to that folder (fstatat, faccessat, openat,
// linkat, renameat), so that neither the file nor the folder can be swapped
// under the update unnoticed, and no path is resolved twice.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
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
  identity.changed = static_cast<std::int64_t>(status.st_ctimespec.tv_sec);
  identity.changed_nanoseconds = static_cast<std::int64_t>(status.st_ctimespec.tv_nsec);
#else
  identity.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  identity.modified_nanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  identity.changed = static_cast<std::int64_t>(status.st_ctim.tv_sec);
  identity.changed_nanoseconds = static_cast<std::int64_t>(status.st_ctim.tv_nsec);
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

/// The folder `path` names relative to the open folder `at` (an absolute
/// path names it from the root), opened so that files can be named relative
/// to it. A folder the user may enter and write to but not list is opened
/// for paths only.
int open_folder(int at, const std::string& path) {
  int fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
  if (fd < 0 && errno == EACCES) fd = ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
  return fd;
}

/// A path cut at its last slash: the folder ("." for none, "/" for the
/// root) and the name in it ("." for a path that ends in a slash, so that
/// it names the folder itself).
std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  std::string name = path.substr(slash + 1);
  if (name.empty()) name = ".";
  return {slash == 0 ? std::string("/") : path.substr(0, slash), std::move(name)};
}

/// The target of the symbolic link `name` in `folder`; false, with errno
/// set, on failure.
bool read_link(int folder, const std::string& name, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(folder, name.c_str(), &buffer[0], buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      target = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

/// Where the open folder is now, for messages only: its path as the system
/// tells it, or else the folder part of the path the file was opened by.
std::string shown_folder(int folder, const std::string& opened_path) {
#if defined(__linux__)
  std::string target;
  if (read_link(AT_FDCWD, "/proc/self/fd/" + std::to_string(folder), target) && !target.empty() &&
      target[0] == '/') {
    return target;
  }
#elif defined(__APPLE__)
  char buffer[PATH_MAX];
  if (::fcntl(folder, F_GETPATH, buffer) != -1) return buffer;
#endif
  return split_path(opened_path).first;
}

/// How many symbolic links are followed to the file, as Linux allows.
constexpr int kMaxLinks = 40;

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

Result<FileUpdate> FileUpdate::open(const std::string& path, const UpdateHook& hook) {
  if (Result<void> usable = check_path(path); !usable) return fail(std::move(usable).error());
  // The folder, then the file in it; a link leads to the folder its target
  // names, relative to the link's own.
  auto [folder_path, name] = split_path(path);
  Descriptor folder(open_folder(AT_FDCWD, folder_path));
  if (folder.fd < 0) return fail(os_error_debug(errno));
  int fd = -1;
  for (int links = 0;; ++links) {
    struct stat entry;
    const bool link = ::fstatat(folder.fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(entry.st_mode);
    if (!link) {
      Result<FileHandle> opened =
          open_for_reading_at(folder.fd, name, Accept::RegularFileOrDirectory);
      if (opened) {
        fd = opened.value();
        break;
      }
      // A link put in the file's place since the look is followed as well.
      if (opened.error() != os_error_debug(ELOOP)) return fail(opened.error());
    }
    if (links == kMaxLinks) return fail(os_error_debug(ELOOP));
    std::string target;
    if (!read_link(folder.fd, name, target)) {
      if (errno == EINVAL) continue;  // no longer a link: looked at again
      return fail(os_error_debug(errno));
    }
    auto [target_folder, target_name] = split_path(target);
    const int next = open_folder(folder.fd, target_folder);
    if (next < 0) return fail(os_error_debug(errno));
    ::close(folder.fd);
    folder.fd = next;
    name = std::move(target_name);
  }
  FileUpdate file(path, fd);
  file.folder_ = folder.fd;
  folder.fd = -1;
  file.name_ = std::move(name);
  struct stat status;
  if (::fstat(fd, &status) != 0) return fail(os_error_debug(errno));
  if (S_ISDIR(status.st_mode)) return fail(not_regular_file("a directory"));

  Result<std::string> content = read_open_file(fd);
  if (!content) return fail(std::move(content).error());
  file.content_ = std::move(content).value();
  update::at_step(hook, "after-read");

  // What was read is the file as it stood throughout, or the update fails:
  // an editor's save that lands in the middle of the read would otherwise
  // be taken for the file's own state, and lost.
  struct stat read_status;
  if (::fstat(fd, &read_status) != 0) return fail(os_error_debug(errno));
  if (!update::same_state(identity_of(status), identity_of(read_status)) ||
      file.content_.size() != static_cast<std::uint64_t>(read_status.st_size)) {
    return fail(update::kFileChangedWhileRead);
  }
  file.identity_ = identity_of(read_status);
  file.mode_ = static_cast<unsigned long>(read_status.st_mode);
  file.owner_ = static_cast<unsigned long>(read_status.st_uid);
  file.group_ = static_cast<unsigned long>(read_status.st_gid);
  return Result<FileUpdate>(std::move(file));
}

Result<void> FileUpdate::replace(const std::vector<std::string_view>& pieces,
                                 const ReplaceOptions& options) {
  update::at_step(options, "before-replace");
  // The folder the file was found in when it was opened, wherever that
  // folder is now; its path only names it in messages.
  const int folder_fd = folder_;
  const std::string& name = name_;

  struct stat entry;
  if (::fstatat(folder_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(entry.st_mode) || !update::same_file(identity_of(entry), identity_)) {
    return fail(update::kFileChanged);
  }
  // As `cp` onto the file would be: refused unless the user may write it.
  if (::faccessat(folder_fd, name.c_str(), W_OK, AT_EACCESS) != 0) {
    return fail(os_error_debug(errno));
  }

  const auto owner = static_cast<uid_t>(owner_);
  const auto group = static_cast<gid_t>(group_);
  const auto mode = static_cast<mode_t>(mode_);
  Temporary temporary(folder_fd);
  const auto created_named = [&]() -> Result<void> {
    const int error = create_named(temporary, options);
    if (error != 0) {
      return fail("can't create a file in its folder " +
                  terminal_safe(shown_folder(folder_fd, path_)) + ": " + os_error_debug(error));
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
  // leaves nothing of it. One killed between this and the rename leaves it
  // named: no call renames a file that has no name over one that exists.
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
  // can only replace whatever then stands under the name in this folder; a
  // save that lands between this look and the rename is lost, as it would
  // be to any editor that saves by renaming.)
  if (::fstatat(folder_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(entry.st_mode) || !update::same_state(identity_of(entry), identity_)) {
    return fail(update::kFileChanged);
  }
  if (::renameat(folder_fd, temporary.name.c_str(), folder_fd, name.c_str()) != 0) {
    return fail(rename_failure(errno, folder_fd));
  }
  temporary.name.clear();
  // The rename itself on the disk; where a folder cannot be synced, it
  // happens in the file system's own time.
  if (::fsync(folder_fd) != 0) {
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

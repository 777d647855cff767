// The attributes that a new file takes from the file it replaces, on POSIX
// systems (compiled to nothing on Windows). On Linux the extended attributes
// are copied from descriptor to descriptor: the access control list
// (system.posix_acl_access), the SELinux label (security.selinux), the user's
// own (user.*) and whatever else the process may read and set. On other
// systems, whose calls for extended attributes differ from Linux's (macOS
// takes an options argument, the BSDs have extattr_*), the new file gets the
// permission bits alone.
#ifndef _WIN32

#include "file_attributes.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "io_error.hpp"
#include "terminal_text.hpp"

namespace quillmark::cli {

namespace attributes {

namespace {

/// The permission bits with the group's limited to what every user gets.
mode_t group_as_others(mode_t mode) {
  const mode_t others = mode & 07;
  return (mode & ~static_cast<mode_t>(070)) | (mode & (others << 3));
}

#ifdef __linux__

const char* const kAccessAcl = "system.posix_acl_access";
const char* const kDefaultAcl = "system.posix_acl_default";

/// How often a list or a value that grew between the call that measured it
/// and the call that reads it is read again.
constexpr int kReadAttempts = 8;

bool not_supported(int error) {
#if EOPNOTSUPP != ENOTSUP
  if (error == EOPNOTSUPP) return true;
#endif
  return error == ENOTSUP;
}

/// Whether a failure to read or set the attribute `name` leaves it out
/// quietly: where the file system has no such attribute, where the process
/// may not set one of the kernel's or a security module's (trusted.*,
/// security.*), and where a security module refuses the value.
bool left_out(int error, std::string_view name) {
  if (not_supported(error)) return true;
  const bool users = name.substr(0, 5) == "user.";
  if (!users && (error == EPERM || error == EACCES)) return true;
  return error == EINVAL && name.substr(0, 9) == "security.";
}

/// The names of the file's extended attributes, each ended by a NUL.
/// Returns 0, or the errno of the failure.
int read_names(int fd, std::string& names) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) {
      names.clear();
      return size < 0 ? errno : 0;
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t read = ::flistxattr(fd, &names[0], names.size());
    if (read >= 0) {
      names.resize(static_cast<std::size_t>(read));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

/// The value of the attribute. Returns 0, or the errno of the failure.
int read_value(int fd, const std::string& name, std::string& value) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size <= 0) {
      value.clear();
      return size < 0 ? errno : 0;
    }
    value.resize(static_cast<std::size_t>(size));
    const ssize_t read = ::fgetxattr(fd, name.c_str(), &value[0], value.size());
    if (read >= 0) {
      value.resize(static_cast<std::size_t>(read));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

unsigned little_endian_16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

/// Limits the owning group's entry of an access control list, as the kernel
/// stores it (a 32-bit version 2, then entries of a 16-bit tag, 16-bit
/// permissions and a 32-bit id, all little-endian), to what the entry of
/// every other user gives. False if the list is not in that form.
bool limit_owning_group(std::string& acl) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr unsigned kGroupObject = 0x04;
  constexpr unsigned kOther = 0x20;
  if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) return false;
  if (little_endian_16(acl, 0) != 2 || little_endian_16(acl, 2) != 0) return false;
  std::size_t group_entry = 0;
  unsigned others = 0;
  bool found_others = false;
  for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
    const unsigned tag = little_endian_16(acl, at);
    if (tag == kGroupObject) group_entry = at;
    if (tag == kOther) {
      others = little_endian_16(acl, at + 2);
      found_others = true;
    }
  }
  if (group_entry == 0 || !found_others) return false;
  const unsigned limited = little_endian_16(acl, group_entry + 2) & others;
  acl[group_entry + 2] = static_cast<char>(limited & 0xFFu);
  acl[group_entry + 3] = static_cast<char>(limited >> 8);
  return true;
}

/// Copies every extended attribute of `from` but its access control lists
/// to `to`, and reads its access control list into `acl` (false in
/// `has_acl` if it has none).
Result<void> copy_extended(int from, int to, std::string& acl, bool& has_acl) {
  has_acl = false;
  std::string names;
  if (const int error = read_names(from, names)) {
    if (not_supported(error)) return {};  // a file system without extended attributes
    return fail("can't read its extended attributes: " + os_error_debug(error));
  }
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    std::size_t end = names.find('\0', at);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == kDefaultAcl) continue;  // a folder's, for the files made in it
    const bool is_acl = name == kAccessAcl;
    if (const int error = read_value(from, name, value)) {
      if (error == ENODATA || (!is_acl && left_out(error, name))) continue;
      return fail("can't read its extended attribute " + terminal_safe(name) + ": " +
                  os_error_debug(error));
    }
    if (is_acl) {
      acl = value;
      has_acl = true;
      continue;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 &&
        !left_out(errno, name)) {
      return fail("can't copy its extended attribute " + terminal_safe(name) +
                  " to the new file: " + os_error_debug(errno));
    }
  }
  return {};
}

#endif  // __linux__

}  // namespace

}  // namespace attributes

Result<void> take_attributes(int from, int to, mode_t mode, gid_t group) {
  struct stat status;
  if (::fstat(to, &status) != 0) return fail(os_error_debug(errno));
  const bool group_kept = status.st_gid == group;
  mode &= 07777;
#ifdef __linux__
  // The other attributes first, while the owner may still write the file;
  // then the permissions, which may take that away.
  std::string acl;
  bool has_acl = false;
  if (auto copied = attributes::copy_extended(from, to, acl, has_acl); !copied) return copied;
  if (has_acl) {
    if (!group_kept && !attributes::limit_owning_group(acl)) {
      return fail(
          "can't copy its access control list to the new file: it is not in the "
          "form that Linux stores; nothing was written");
    }
    // The owner's bits and the special ones; the list then gives the group's
    // (its mask) and the others', as the old file has them.
    if (::fchmod(to, mode & 07700) != 0) return fail(os_error_debug(errno));
    if (::fsetxattr(to, attributes::kAccessAcl, acl.data(), acl.size(), 0) != 0) {
      return fail("can't copy its access control list to the new file: " + os_error_debug(errno) +
                  "; nothing was written");
    }
    return {};
  }
  // A folder with a default access control list gives one to the files made
  // in it; the old file had none. (Made for the owner only, the new file's
  // one grants nothing yet.)
  if (::fremovexattr(to, attributes::kAccessAcl) != 0 && errno != ENODATA &&
      !attributes::not_supported(errno)) {
    return fail(
        "can't remove from the new file the access control list that its folder "
        "gives new files: " +
        os_error_debug(errno) + "; nothing was written");
  }
#else
  static_cast<void>(from);
#endif
  if (::fchmod(to, group_kept ? mode : attributes::group_as_others(mode)) != 0) {
    return fail(os_error_debug(errno));
  }
  return {};
}

}  // namespace quillmark::cli

#endif  // !_WIN32

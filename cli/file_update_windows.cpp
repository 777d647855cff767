// FileUpdate on Windows (compiled to nothing elsewhere). The file is opened
// once with CreateFileW; its final path, links resolved, comes from that
// handle (GetFinalPathNameByHandleW) when it is replaced, and its identity
// from the handle too (volume serial number, file index, size, and the times
// of the last write and the last change). The temporary file is created with
// CREATE_NEW and no sharing, given the file's access control list before
// anything is written to it, and renamed over the file with MoveFileExW.
// Failures carry the Win32 error code, as Rust's std::fs reports them.
#ifdef _WIN32

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "file_update.hpp"
#include "file_update_shared.hpp"
#include "io_error.hpp"
#include "terminal_text.hpp"
#include "text_file.hpp"
#include "utf8.hpp"
#include "windows_api.hpp"
// After <windows.h>, which it needs.
#include <aclapi.h>
#ifdef _MSC_VER
// Access control is advapi32's, whichever build links the command.
#pragma comment(lib, "advapi32.lib")
#endif

namespace quillmark::cli {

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

/// The identity of the open file, and in `info` what the system tells of it;
/// false, with GetLastError set, on failure.
bool identity_of(HANDLE file, FileUpdate::Identity& identity, BY_HANDLE_FILE_INFORMATION& info) {
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(file, &info) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  identity = FileUpdate::Identity();
  identity.device = info.dwVolumeSerialNumber;
  identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  identity.changed = static_cast<std::int64_t>(basic.ChangeTime.QuadPart);
  return true;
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
    if (written == 0) {  // a write that takes nothing would be tried forever
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    piece.remove_prefix(written);
  }
  return true;
}

}  // namespace

Result<FileUpdate> FileUpdate::open(const std::string& path, const UpdateHook& hook) {
  // A directory is opened too, so that it is refused below as what it is
  // rather than with ERROR_ACCESS_DENIED.
  const Result<FileHandle> opened = open_for_reading(path, Accept::RegularFileOrDirectory);
  if (!opened) return fail(opened.error());
  const HANDLE handle = opened.value();
  FileUpdate file(path, handle);
  BY_HANDLE_FILE_INFORMATION info;
  Identity before;
  if (!identity_of(handle, before, info)) return fail(win32_error(GetLastError()));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return fail(not_regular_file("a directory"));
  }

  Result<std::string> content = read_open_file(handle);
  if (!content) return fail(std::move(content).error());
  file.content_ = std::move(content).value();
  update::at_step(hook, "after-read");
  // What was read is the file as it stood throughout, or nothing.
  if (!identity_of(handle, file.identity_, info)) return fail(win32_error(GetLastError()));
  if (!update::same_state(before, file.identity_) || file.content_.size() != file.identity_.size) {
    return fail(update::kFileChangedWhileRead);
  }
  file.mode_ = info.dwFileAttributes;
  return Result<FileUpdate>(std::move(file));
}

Result<void> FileUpdate::replace(const std::vector<std::string_view>& pieces,
                                 const ReplaceOptions& options) {
  update::at_step(options, "before-replace");
  // The file that was opened, wherever a link led and wherever it is now:
  // its final path.
  const std::wstring target = final_path(handle_);
  if (target.empty()) return fail(win32_error(GetLastError()));
  const std::size_t separator = target.find_last_of(L'\\');
  if (separator == std::wstring::npos) return fail(update::kFileChanged);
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
    const std::string name = update::candidate_name(options, GetCurrentProcessId(), attempt);
    temporary = folder + L"\\" + std::wstring(name.begin(), name.end());
    file.handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.valid()) break;
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) ||
        attempt + 1 == update::kNameAttempts) {
      return fail("can't create a file in its folder " + terminal_safe(shown_path(folder)) + ": " +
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
  update::at_step(options, "temporary-created");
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
  update::at_step(options, "before-rename");

  // The last look: the final path must still stand for the file that was
  // read, as it was read, and not for a link.
  {
    OwnedHandle now(CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    Identity identity;
    if (!now.valid() || !identity_of(now.handle, identity, info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !update::same_state(identity, identity_)) {
      return fail(update::kFileChanged);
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

const FileUpdate::Handle FileUpdate::kNoHandle = INVALID_HANDLE_VALUE;

void FileUpdate::close_handle(Handle handle) {
  CloseHandle(handle);
}

}  // namespace quillmark::cli

#endif  // _WIN32

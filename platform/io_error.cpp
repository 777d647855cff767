#include "io_error.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "rust_debug.hpp"
#include "utf8.hpp"

#ifdef _WIN32
#include "windows_api.hpp"
#endif

namespace quillmark {

namespace {

struct KindName {
  int code;
  std::string_view kind;
};

#ifdef _WIN32

// Win32 error codes as Rust's standard library classifies them.
constexpr KindName kKinds[] = {
    {2, "NotFound"},               // ERROR_FILE_NOT_FOUND
    {3, "NotFound"},               // ERROR_PATH_NOT_FOUND
    {5, "PermissionDenied"},       // ERROR_ACCESS_DENIED
    {8, "OutOfMemory"},            // ERROR_NOT_ENOUGH_MEMORY
    {14, "OutOfMemory"},           // ERROR_OUTOFMEMORY
    {15, "NotFound"},              // ERROR_INVALID_DRIVE
    {17, "CrossesDevices"},        // ERROR_NOT_SAME_DEVICE
    {19, "ReadOnlyFilesystem"},    // ERROR_WRITE_PROTECT
    {39, "StorageFull"},           // ERROR_HANDLE_DISK_FULL
    {53, "NotFound"},              // ERROR_BAD_NETPATH
    {67, "NotFound"},              // ERROR_BAD_NET_NAME
    {80, "AlreadyExists"},         // ERROR_FILE_EXISTS
    {87, "InvalidInput"},          // ERROR_INVALID_PARAMETER
    {109, "BrokenPipe"},           // ERROR_BROKEN_PIPE
    {112, "StorageFull"},          // ERROR_DISK_FULL
    {120, "Unsupported"},          // ERROR_CALL_NOT_IMPLEMENTED
    {121, "TimedOut"},             // ERROR_SEM_TIMEOUT
    {123, "InvalidFilename"},      // ERROR_INVALID_NAME
    {132, "NotSeekable"},          // ERROR_SEEK_ON_DEVICE
    {145, "DirectoryNotEmpty"},    // ERROR_DIR_NOT_EMPTY
    {161, "InvalidFilename"},      // ERROR_BAD_PATHNAME
    {170, "ResourceBusy"},         // ERROR_BUSY
    {183, "AlreadyExists"},        // ERROR_ALREADY_EXISTS
    {206, "InvalidFilename"},      // ERROR_FILENAME_EXCED_RANGE
    {223, "FileTooLarge"},         // ERROR_FILE_TOO_LARGE
    {232, "BrokenPipe"},           // ERROR_NO_DATA
    {258, "TimedOut"},             // WAIT_TIMEOUT
    {267, "NotADirectory"},        // ERROR_DIRECTORY
    {336, "IsADirectory"},         // ERROR_DIRECTORY_NOT_SUPPORTED
    {995, "TimedOut"},             // ERROR_OPERATION_ABORTED
    {1131, "Deadlock"},            // ERROR_POSSIBLE_DEADLOCK
    {1142, "TooManyLinks"},        // ERROR_TOO_MANY_LINKS
    {1231, "NetworkUnreachable"},  // ERROR_NETWORK_UNREACHABLE
    {1232, "HostUnreachable"},     // ERROR_HOST_UNREACHABLE
    {1295, "QuotaExceeded"},       // ERROR_DISK_QUOTA_EXCEEDED
    {1460, "TimedOut"},            // ERROR_TIMEOUT
    {1921, "FilesystemLoop"},      // ERROR_CANT_RESOLVE_FILENAME
    // The other timeouts Rust names as such.
    {594, "TimedOut"},    // ERROR_DRIVER_CANCEL_TIMEOUT
    {1053, "TimedOut"},   // ERROR_SERVICE_REQUEST_TIMEOUT
    {1121, "TimedOut"},   // ERROR_COUNTER_TIMEOUT
    {5910, "TimedOut"},   // ERROR_RESOURCE_CALL_TIMED_OUT
    {7012, "TimedOut"},   // ERROR_CTX_MODEM_RESPONSE_TIMEOUT
    {7040, "TimedOut"},   // ERROR_CTX_CLIENT_QUERY_TIMEOUT
    {8014, "TimedOut"},   // FRS_ERR_SYSVOL_POPULATE_TIMEOUT
    {8226, "TimedOut"},   // ERROR_DS_TIMELIMIT_EXCEEDED
    {9705, "TimedOut"},   // DNS_ERROR_RECORD_TIMED_OUT
    {13805, "TimedOut"},  // ERROR_IPSEC_IKE_TIMED_OUT
    {15402, "TimedOut"},  // ERROR_RUNLEVEL_SWITCH_TIMEOUT
    {15403, "TimedOut"},  // ERROR_RUNLEVEL_SWITCH_AGENT_TIMEOUT
    // Windows Sockets codes, which share the numbering.
    {10013, "PermissionDenied"},    // WSAEACCES
    {10022, "InvalidInput"},        // WSAEINVAL
    {10035, "WouldBlock"},          // WSAEWOULDBLOCK
    {10048, "AddrInUse"},           // WSAEADDRINUSE
    {10049, "AddrNotAvailable"},    // WSAEADDRNOTAVAIL
    {10050, "NetworkDown"},         // WSAENETDOWN
    {10051, "NetworkUnreachable"},  // WSAENETUNREACH
    {10053, "ConnectionAborted"},   // WSAECONNABORTED
    {10054, "ConnectionReset"},     // WSAECONNRESET
    {10057, "NotConnected"},        // WSAENOTCONN
    {10060, "TimedOut"},            // WSAETIMEDOUT
    {10061, "ConnectionRefused"},   // WSAECONNREFUSED
    {10065, "HostUnreachable"},     // WSAEHOSTUNREACH
};

#else

// errno values as Rust's standard library classifies them on Unix. A table
// rather than a switch: some names share a value on some systems (EAGAIN and
// EWOULDBLOCK, ENOTSUP and EOPNOTSUPP); the first match wins.
constexpr KindName kKinds[] = {
    {E2BIG, "ArgumentListTooLong"},
    {EADDRINUSE, "AddrInUse"},
    {EADDRNOTAVAIL, "AddrNotAvailable"},
    {EBUSY, "ResourceBusy"},
    {ECONNABORTED, "ConnectionAborted"},
    {ECONNREFUSED, "ConnectionRefused"},
    {ECONNRESET, "ConnectionReset"},
    {EDEADLK, "Deadlock"},
#ifdef EDQUOT
    {EDQUOT, "QuotaExceeded"},
#endif
    {EEXIST, "AlreadyExists"},
    {EFBIG, "FileTooLarge"},
    {EHOSTUNREACH, "HostUnreachable"},
    {EINTR, "Interrupted"},
    {EINVAL, "InvalidInput"},
    {EISDIR, "IsADirectory"},
    {ELOOP, "FilesystemLoop"},
    {ENOENT, "NotFound"},
    {ENOMEM, "OutOfMemory"},
    {ENOSPC, "StorageFull"},
    {ENOSYS, "Unsupported"},
    {EOPNOTSUPP, "Unsupported"},
    {EMLINK, "TooManyLinks"},
    {ENAMETOOLONG, "InvalidFilename"},
    {ENETDOWN, "NetworkDown"},
    {ENETUNREACH, "NetworkUnreachable"},
    {ENOTCONN, "NotConnected"},
    {ENOTDIR, "NotADirectory"},
    {ENOTEMPTY, "DirectoryNotEmpty"},
    {EPIPE, "BrokenPipe"},
    {EROFS, "ReadOnlyFilesystem"},
    {ESPIPE, "NotSeekable"},
#ifdef ESTALE
    {ESTALE, "StaleNetworkFileHandle"},
#endif
    {ETIMEDOUT, "TimedOut"},
    {ETXTBSY, "ExecutableFileBusy"},
    {EXDEV, "CrossesDevices"},
    {EINPROGRESS, "InProgress"},
    {EACCES, "PermissionDenied"},
    {EPERM, "PermissionDenied"},
    {EAGAIN, "WouldBlock"},
    {EWOULDBLOCK, "WouldBlock"},
};

// strerror_r comes in two shapes: the XSI one returns an int and always
// fills the buffer (with "Unknown error N" for a code it does not know),
// the GNU one returns the text, which may live outside the buffer. Overload
// resolution picks the handler for whichever the C library declares.
[[maybe_unused]] const char* strerror_text(int /*xsi_result*/, const char* buffer) {
  return buffer;
}
[[maybe_unused]] const char* strerror_text(const char* gnu_result, const char* /*buffer*/) {
  return gnu_result;
}

#endif

}  // namespace

std::string_view io_error_kind(int code) {
  for (const KindName& entry : kKinds) {
    if (entry.code == code) return entry.kind;
  }
  return "Uncategorized";
}

#ifdef _WIN32

std::string os_error_message(int code) {
  // An NTSTATUS carried as an HRESULT (the FACILITY_NT bit set) is worded by
  // ntdll, from the status without that bit, as Rust does it.
  constexpr DWORD kFacilityNtBit = 0x10000000;
  DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE module = nullptr;
  if ((static_cast<DWORD>(code) & kFacilityNtBit) != 0) {
    module = GetModuleHandleW(L"NTDLL.DLL");
    if (module != nullptr) {
      code = static_cast<int>(static_cast<DWORD>(code) ^ kFacilityNtBit);
      flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
  }
  wchar_t buffer[2048];
  const DWORD length =
      FormatMessageW(flags, module, static_cast<DWORD>(code), 0, buffer, 2048, nullptr);
  if (length == 0) {
    const DWORD format_error = GetLastError();
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
           std::to_string(format_error) + ")";
  }
  std::string text = wtf8_from_utf16(std::u16string(buffer, buffer + length));
  if (!is_valid_utf8(text)) {
    return "OS Error " + std::to_string(code) + " (FormatMessageW() returned invalid UTF-16)";
  }
  // FormatMessageW ends its text with a line break; Rust trims trailing white space.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                           text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

#else

std::string os_error_message(int code) {
  char buffer[256] = {};
  const char* text = strerror_text(strerror_r(code, buffer, sizeof buffer), buffer);
  if (text == nullptr) return std::string();
  // The text follows the C library's locale; Rust takes it lossily.
  return to_utf8_lossy(text);
}

#endif

std::string os_error_debug(int code) {
  std::string out = "Os { code: ";
  out += std::to_string(code);
  out += ", kind: ";
  out += io_error_kind(code);
  out += ", message: ";
  out += debug_quoted(os_error_message(code));
  out += " }";
  return out;
}

std::string simple_error_debug(std::string_view kind, std::string_view message) {
  std::string out = "Error { kind: ";
  out += kind;
  out += ", message: ";
  out += debug_quoted(message);
  out += " }";
  return out;
}

}  // namespace quillmark

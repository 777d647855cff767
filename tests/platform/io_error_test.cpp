#include "io_error.hpp"

#include <gtest/gtest.h>

#include <string>

#include "os_error_text.hpp"

namespace quillmark {
namespace {

#if defined(__linux__) && defined(__GLIBC__)
// What a Rust program prints for io::Error::from_raw_os_error(code) on
// Linux with glibc: a sample of every class (named kinds, the codes Rust
// files under one kind, unclassified and unknown codes).
TEST(IoError, RendersOsErrorsLikeRust) {
  const struct {
    int code;
    const char* expected;
  } cases[] = {
      {1, R"(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" })"},
      {2, R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {4, R"(Os { code: 4, kind: Interrupted, message: "Interrupted system call" })"},
      {5, R"(Os { code: 5, kind: Uncategorized, message: "Input/output error" })"},
      {11, R"(Os { code: 11, kind: WouldBlock, message: "Resource temporarily unavailable" })"},
      {12, R"(Os { code: 12, kind: OutOfMemory, message: "Cannot allocate memory" })"},
      {13, R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {20, R"(Os { code: 20, kind: NotADirectory, message: "Not a directory" })"},
      {21, R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
      {22, R"(Os { code: 22, kind: InvalidInput, message: "Invalid argument" })"},
      {36, R"(Os { code: 36, kind: InvalidFilename, message: "File name too long" })"},
      {40,
       R"(Os { code: 40, kind: FilesystemLoop, message: "Too many levels of symbolic links" })"},
      {95, R"(Os { code: 95, kind: Unsupported, message: "Operation not supported" })"},
      {116, R"(Os { code: 116, kind: StaleNetworkFileHandle, message: "Stale file handle" })"},
      {122, R"(Os { code: 122, kind: QuotaExceeded, message: "Disk quota exceeded" })"},
      {41, R"(Os { code: 41, kind: Uncategorized, message: "Unknown error 41" })"},
      {0, R"(Os { code: 0, kind: Uncategorized, message: "Success" })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os_error_debug(c.code), c.expected);
  }
}
#endif

#ifdef _WIN32
// The kinds a Rust program built for Windows gives io::Error::from_raw_os_error:
// every class, the codes the command meets on files, and codes Rust leaves
// unclassified.
TEST(IoError, ClassifiesWin32CodesLikeRust) {
  const struct {
    int code;
    const char* kind;
  } cases[] = {
      {2, "NotFound"},
      {3, "NotFound"},
      {5, "PermissionDenied"},
      {8, "OutOfMemory"},
      {17, "CrossesDevices"},
      {19, "ReadOnlyFilesystem"},
      {80, "AlreadyExists"},
      {183, "AlreadyExists"},
      {87, "InvalidInput"},
      {109, "BrokenPipe"},
      {112, "StorageFull"},
      {120, "Unsupported"},
      {123, "InvalidFilename"},
      {206, "InvalidFilename"},
      {145, "DirectoryNotEmpty"},
      {170, "ResourceBusy"},
      {223, "FileTooLarge"},
      {267, "NotADirectory"},
      {336, "IsADirectory"},
      {1131, "Deadlock"},
      {1142, "TooManyLinks"},
      {1295, "QuotaExceeded"},
      {1460, "TimedOut"},
      {15403, "TimedOut"},
      {10035, "WouldBlock"},
      {10054, "ConnectionReset"},
      {0, "Uncategorized"},
      {1, "Uncategorized"},     // ERROR_INVALID_FUNCTION
      {6, "Uncategorized"},     // ERROR_INVALID_HANDLE
      {32, "Uncategorized"},    // ERROR_SHARING_VIOLATION: a file held open
      {33, "Uncategorized"},    // ERROR_LOCK_VIOLATION
      {1113, "Uncategorized"},  // ERROR_NO_UNICODE_TRANSLATION
      {1920, "Uncategorized"},
      {-1, "Uncategorized"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(io_error_kind(c.code), std::string_view(c.kind)) << c.code;
  }
}

// FormatMessageW's text, as Rust takes it: without the line break it ends in,
// and for a code without a text, Rust's own words about it.
TEST(IoError, WordsWin32CodesWithFormatMessage) {
  const struct {
    int code;
    const char* expected;
  } cases[] = {
      {2,
       R"(Os { code: 2, kind: NotFound, message: "The system cannot find the file specified." })"},
      {5, R"(Os { code: 5, kind: PermissionDenied, message: "Access is denied." })"},
      {32,
       R"(Os { code: 32, kind: Uncategorized, message: "The process cannot access the file because it is being used by another process." })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test::comparable(os_error_debug(c.code)), test::comparable(c.expected));
    const std::string text = os_error_message(c.code);
    ASSERT_FALSE(text.empty()) << c.code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), ' ') << text;
  }
  EXPECT_EQ(os_error_message(123456), "OS Error 123456 (FormatMessageW() returned error 317)");
  // An NTSTATUS wrapped as an HRESULT is looked up in ntdll without its facility bit.
  EXPECT_EQ(os_error_message(0x3FFFFFFF),
            "OS Error 805306367 (FormatMessageW() returned error 317)");
}
#endif

TEST(IoError, SimpleErrorQuotesItsMessage) {
  EXPECT_EQ(simple_error_debug("InvalidData", "stream did not contain valid UTF-8"),
            R"(Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })");
}

}  // namespace
}  // namespace quillmark

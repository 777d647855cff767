#include "io_error.hpp"

#include <gtest/gtest.h>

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

TEST(IoError, SimpleErrorQuotesItsMessage) {
  EXPECT_EQ(simple_error_debug("InvalidData", "stream did not contain valid UTF-8"),
            R"(Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })");
}

}  // namespace
}  // namespace quillmark

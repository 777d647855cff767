/*
 * Checks reading a text file under a size limit and a choice of accepted file kinds, on Linux and
 * Windows. An outcome has three forms: an error, a success without text when the file is over the
 * limit, and a success with the text. Tests that don't concern the limit go through read_text,
 * which folds the last two into one; the limit test calls read_text_file itself, and the test of
 * refused kinds calls open_for_reading, where it must close whatever handle it gets. Expected
 * errors are compared as text, so each platform has its own table.
 */
#include "text_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "os_error_text.hpp"
#include "temp_dir.hpp"

#ifdef _WIN32
#include "windows_api.hpp"
#else
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#endif

namespace quillmark {
namespace {

using test::comparable;
using test::os_error;
using test::TempDir;

constexpr const char* kInvalidData =
    R"(Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })";

/// The text of a file read whole, without a limit on its size.
Result<std::string> read_text(const std::string& path, Accept accept = Accept::RegularFile) {
  // No 64-bit size exceeds UINT64_MAX, so a successful read holds a text here and the dereference
  // below relies on that.
  Result<std::optional<std::string>> text = read_text_file(path, accept, UINT64_MAX);
  if (!text) return fail(std::move(text).error());
  return std::move(*text.value());
}

TEST(ReadTextFile, ReadsTheWholeFileByteForByte) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + " \xE2\x80\x94\r\n";
  const std::string texts[] = {"", std::string("nul\0inside", 10), big};
  for (const std::string& text : texts) {
    const Result<std::string> got = read_text(dir.write("file", text));
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value(), text);
  }
}

TEST(ReadTextFile, RejectsMalformedUtf8) {
  TempDir dir;
  // E9 announces a three-byte sequence, but a newline follows where a continuation byte must
  // stand.
  EXPECT_EQ(read_text(dir.write("latin1", "caf\xE9\n")).error(), kInvalidData);
  EXPECT_EQ(read_text(dir.write("truncated", "ok \xE2\x80")).error(), kInvalidData);
  EXPECT_EQ(invalid_utf8_rendering(), kInvalidData);
}

TEST(ReadTextFile, ReadsNothingOfAFileLargerThanTheLimit) {
  TempDir dir;
  const std::string path = dir.write("file", "12345");
  // The limit is inclusive: the five bytes of "12345" are read at 5 but not at 4 or 0. Being over
  // it is no error, so ok() holds in all three cases and only the optional is empty.
  const struct {
    std::uint64_t max_size;
    std::optional<std::string> text;
  } cases[] = {{4, std::nullopt}, {5, "12345"}, {0, std::nullopt}};
  for (const auto& c : cases) {
    const Result<std::optional<std::string>> read =
        read_text_file(path, Accept::RegularFile, c.max_size);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), c.text) << c.max_size;
  }
  // An empty file is read at any limit.
  EXPECT_EQ(read_text_file(dir.write("empty", ""), Accept::RegularFile, 0).value(), "");
}

#ifdef __linux__
TEST(ReadTextFile, ReportsOsErrorsAsRustDoes) {
  TempDir dir;
  dir.write("file", "x");
  dir.mkdir("directory");
  // The link names itself, so resolving it never reaches a file and the system gives up with code
  // 40.
  std::filesystem::create_symlink(dir.path("loop"), dir.path("loop"));
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {dir.path("missing"),
       R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {dir.path("directory"), R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
      {dir.path("file") + "/below",
       R"(Os { code: 20, kind: NotADirectory, message: "Not a directory" })"},
      {dir.path("loop"),
       R"(Os { code: 40, kind: FilesystemLoop, message: "Too many levels of symbolic links" })"},
      {dir.path(std::string(300, 'n')),
       R"(Os { code: 36, kind: InvalidFilename, message: "File name too long" })"},
      {"", R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {std::string("nul\0byte", 8),
       R"(Error { kind: InvalidInput, message: "file name contained an unexpected NUL byte" })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_text(c.path).error(), c.error) << c.path;
  }
}
#endif

#ifdef _WIN32
// What std::fs::read_to_string gives for the same paths in a Rust program
// built for Windows (Windows' texts; under Wine the codes and kinds).
TEST(ReadTextFile, ReportsWin32ErrorsAsRustDoes) {
  TempDir dir;
  dir.write("file", "x");
  dir.mkdir("directory");
  const char* const kNotFound =
      R"(Os { code: 2, kind: NotFound, message: "The system cannot find the file specified." })";
  // Windows tells a missing last name (code 2) from a missing folder on the way (code 3). A file
  // used as a folder, as in "file/below", and the empty path also give 3, where Linux gives 20 and
  // 2.
  const char* const kPathNotFound =
      R"(Os { code: 3, kind: NotFound, message: "The system cannot find the path specified." })";
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {dir.path("missing"), kNotFound},
      {dir.path("nowhere") + "\\x", kPathNotFound},
      {dir.path("directory"),
       R"(Os { code: 5, kind: PermissionDenied, message: "Access is denied." })"},
      {dir.path("file") + "/below", kPathNotFound},
      {dir.path("a<b"),
       R"(Os { code: 123, kind: InvalidFilename, message: "The filename, directory name, or volume label syntax is incorrect." })"},
      {"", kPathNotFound},
      {std::string("nul\0byte", 8),
       R"(Error { kind: InvalidInput, message: "strings passed to WinAPI cannot contain NULs" })"},
      {dir.path("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"), kNotFound},
  };
  for (const auto& c : cases) {
    // Both sides go through comparable, so whatever it changes in a text is changed alike in the
    // expected and the actual one.
    EXPECT_EQ(comparable(read_text(c.path).error()), comparable(c.error)) << c.path;
  }
  // A name beyond ASCII is taken as UTF-8.
  std::ofstream(std::filesystem::u8path(dir.path()) / std::filesystem::u8path("caf\xC3\xA9"),
                std::ios::binary)
      << "ok";
  // The file was created through u8path, so this finds it only if the bytes C3 A9 are read as one
  // UTF-8 character and not by the system's code page.
  EXPECT_EQ(read_text(dir.path() + "\\caf\xC3\xA9").value(), "ok");
}

TEST(ReadTextFile, ReportsAFileHeldOpenWithoutSharing) {
  TempDir dir;
  const std::string path = dir.write("held", "x");
  // A share mode of 0 makes Windows refuse every other open of the file while this handle lives,
  // even from the same process.
  const HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(
      comparable(read_text(path).error()),
      comparable(
          R"(Os { code: 32, kind: Uncategorized, message: "The process cannot access the file because it is being used by another process." })"));
  // The same path must read normally once the handle is closed, which shows that the sharing alone
  // caused the error. An open handle would also keep the folder from being removed.
  CloseHandle(held);
  EXPECT_EQ(read_text(path).value(), "x");
}
#endif

#ifdef __linux__
TEST(ReadTextFile, ReadsAPipeAskedForToTheEnd) {
  TempDir dir;
  const std::string path = dir.path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  // The writer needs its own thread: opening a pipe for writing waits for a reader, and the
  // 208,890 bytes exceed the 64 KiB a Linux pipe holds by default, so it can finish only while the
  // other side reads.
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << text; });
  const Result<std::string> got = read_text(path, Accept::RegularFileOrPipe);
  // Joined before any ASSERT can leave the test, since destroying a joinable thread calls
  // std::terminate.
  writer.join();
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), text);
}

// Nothing here may wait: a named pipe without a writer would hold the open,
// or the read, for ever.
TEST(ReadTextFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.path("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.path("pipe"), dir.path("link-to-pipe"));
  // Reading /dev/zero never reaches an end, so it has to be refused by its kind; waiting for the
  // end of the file would hang the test.
  std::filesystem::create_symlink("/dev/zero", dir.path("link-to-zero"));
  dir.mkdir("directory");
  const std::string kPipe = "it is a named pipe, not a regular file";
  const std::string kDevice = "it is a character device, not a regular file";
  const std::string kDirectory =
      R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })";
  // Links are judged by their target, so "link-to-pipe" gives the same text as "pipe". Accepting
  // pipes doesn't let devices through, and a directory is reported as the system's error 21
  // instead of in the "it is a" form.
  const struct {
    const char* name;
    Accept accept;
    std::string error;
  } cases[] = {
      {"pipe", Accept::RegularFile, kPipe},
      {"link-to-pipe", Accept::RegularFile, kPipe},
      {"link-to-zero", Accept::RegularFile, kDevice},
      {"link-to-zero", Accept::RegularFileOrPipe, kDevice},
      {"directory", Accept::RegularFileOrPipe, kDirectory},
  };
  for (const auto& c : cases) {
    const Result<FileHandle> opened = open_for_reading(dir.path(c.name), c.accept);
    // An unexpected success becomes "opened", which equals none of the expected texts, so it fails
    // with the case's name and error() is asked only of a failure.
    EXPECT_EQ(opened.ok() ? std::string("opened") : opened.error(), c.error) << c.name;
    if (opened) close_file(opened.value());
  }
  // Accepted, a directory is opened for the caller to refuse.
  const Result<FileHandle> opened =
      open_for_reading(dir.path("directory"), Accept::RegularFileOrDirectory);
  // Stops the test before value() is used on a failed open.
  ASSERT_TRUE(opened.ok()) << opened.error();
  close_file(opened.value());
}

TEST(ReadTextFile, ReportsAFileItMayNotRead) {
  // Root passes the permission check even with mode 0, so the error expected below would not
  // occur.
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  TempDir dir;
  const std::string path = dir.write("secret", "x");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  EXPECT_EQ(read_text(path).error(),
            R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })");
}
#endif

}  // namespace
}  // namespace quillmark

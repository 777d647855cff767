/*
 * Checks that read_text_file gives back a file's exact bytes, or an error spelled like the Debug
 * form of the same failure in Rust. The tests make their input in a TempDir, read it, and compare
 * value() or error() as whole strings, so a change of wording, spacing or code fails them. Those
 * that rely on Linux error codes, named pipes or file modes are compiled for Linux only.
 */
#include "manifest_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#endif

namespace quillmark {
namespace {

using test::TempDir;

constexpr const char* kInvalidData =
    R"(Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })";

TEST(ReadTextFile, ReadsTheWholeFileByteForByte) {
  TempDir dir;
  std::string big;
  // The lines come to 308,890 bytes, each with a three-byte character and a CRLF, so an altered
  // line ending or a character mishandled between two reads would show.
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + " \xE2\x80\x94\r\n";
  // The explicit length 10 keeps the NUL and what follows; without it the string would be just
  // "nul".
  const std::string texts[] = {"", std::string("nul\0inside", 10), big};
  for (const std::string& text : texts) {
    const Result<std::string> read = read_text_file(dir.write("file", text));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), text);
  }
}

TEST(ReadTextFile, RejectsMalformedUtf8) {
  TempDir dir;
  EXPECT_EQ(read_text_file(dir.write("latin1", "caf\xE9\n")).error(), kInvalidData);
  // E2 80 begins a three-byte sequence that the end of the file cuts short.
  EXPECT_EQ(read_text_file(dir.write("truncated", "ok \xE2\x80")).error(), kInvalidData);
  EXPECT_EQ(invalid_utf8_rendering(), kInvalidData);
}

#ifdef __linux__
TEST(ReadTextFile, ReportsOsErrorsAsRustDoes) {
  TempDir dir;
  dir.write("file", "x");
  dir.mkdir("directory");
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
    EXPECT_EQ(read_text_file(c.path).error(), c.error) << c.path;
  }
}

TEST(ReadTextFile, ReadsAPipeThatCannotTellItsSizeToTheEnd) {
  TempDir dir;
  const std::string path = dir.path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << text; });
  const Result<std::string> read = read_text_file(path);
  // The join comes before the ASSERT, which returns from the test on failure: destroying a thread
  // still joinable would end the whole process.
  writer.join();
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), text);
}

TEST(ReadTextFile, ReportsAFileItMayNotRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
  TempDir dir;
  const std::string path = dir.write("secret", "x");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  EXPECT_EQ(read_text_file(path).error(),
            R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })");
}
#endif

}  // namespace
}  // namespace quillmark

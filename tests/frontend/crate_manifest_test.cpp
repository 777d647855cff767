/*
 * Checks which manifest read_manifest picks from a crate directory, and the error text when
 * Cargo.toml cannot be read. The tests build temporary directories with Cargo.toml,
 * Cargo.toml.orig or both, and compare what comes back. Failures are compared with the way Rust
 * prints an I/O error, with separate texts for Windows where the system's own wording is part of
 * the message.
 */
#include "crate_manifest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "os_error_text.hpp"
#include "temp_dir.hpp"

namespace quillmark {
namespace {

using test::comparable;
using test::os_error;
using test::TempDir;

constexpr const char* kDocumented = "[features]\n## Fast mode\nfast = []\n";
constexpr const char* kUndocumented = "[features]\nfast = []\n";
constexpr const char* kInvalidData =
    R"(Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })";

struct ManifestCase {
  const char* name;
  const char* toml;  ///< nullptr: no file
  const char* orig;  ///< nullptr: no file; "<dir>": a directory
  const char* chosen;
};

TEST(ReadManifest, FallsBackToTheOriginalOnlyWhenItIsDocumented) {
  const ManifestCase cases[] = {
      {"documented Cargo.toml wins", kDocumented, "[features]\n## Other\nother = []\n",
       kDocumented},
      {"undocumented Cargo.toml, documented .orig", kUndocumented, kDocumented, kDocumented},
      {"both undocumented", kUndocumented, "[features]\n#plain\n", kUndocumented},
      {"no .orig", kUndocumented, nullptr, kUndocumented},
      {".orig not UTF-8", kUndocumented, "## caf\xE9\nx = []\n", kUndocumented},
      {".orig a directory", kUndocumented, "<dir>", kUndocumented},
      {"bare ## lines do not count as doc comments", "[features]\n##\nfast = []\n", kDocumented,
       kDocumented},
  };
  for (const ManifestCase& c : cases) {
    TempDir dir;
    if (c.toml != nullptr) dir.write("Cargo.toml", c.toml);
    // The std::string makes this a comparison of characters; == between two const char* would
    // compare addresses.
    if (c.orig != nullptr && std::string(c.orig) == "<dir>") {
      dir.mkdir("Cargo.toml.orig");
    } else if (c.orig != nullptr) {
      dir.write("Cargo.toml.orig", c.orig);
    }
    const Result<CrateManifest> manifest = read_manifest(dir.path());
    ASSERT_TRUE(manifest.ok()) << c.name << ": " << manifest.error();
    EXPECT_EQ(manifest.value().text, c.chosen) << c.name;
    // The expected file name is derived from the text, which works only while no case gives both
    // files the same content.
    const bool toml_chosen = c.toml != nullptr && std::string(c.toml) == c.chosen;
    EXPECT_EQ(manifest.value().file_name, toml_chosen ? "Cargo.toml" : "Cargo.toml.orig") << c.name;
  }
}

TEST(ReadManifest, JoinsTheFileNameOnceWhateverTheDirectoryEndsWith) {
  TempDir dir;
  dir.write("Cargo.toml", kDocumented);
  EXPECT_EQ(read_manifest(dir.path() + "/").value().text, kDocumented);
}

TEST(ReadManifest, ReportsCargoTomlThatCannotBeRead) {
  // A documented Cargo.toml.orig does not stand in for a missing Cargo.toml.
  TempDir missing;
  missing.write("Cargo.toml.orig", kDocumented);
  EXPECT_EQ(comparable(read_manifest(missing.path()).error()),
            comparable("Can't open Cargo.toml: " +
                       os_error({2, "NotFound", "No such file or directory"},
                                {2, "NotFound", "The system cannot find the file specified."})));

  TempDir invalid;
  invalid.write("Cargo.toml", "## caf\xE9\n");
  EXPECT_EQ(read_manifest(invalid.path()).error(),
            std::string("Can't open Cargo.toml: ") + kInvalidData);

#if defined(__linux__) || defined(_WIN32)
  TempDir directory;
  directory.mkdir("Cargo.toml");
  EXPECT_EQ(comparable(read_manifest(directory.path()).error()),
            comparable("Can't open Cargo.toml: " +
                       os_error({21, "IsADirectory", "Is a directory"},
                                {5, "PermissionDenied", "Access is denied."})));

  TempDir file;
  // write() returns the path of the new file, which is passed as the crate directory, so
  // Cargo.toml is sought below a regular file.
  EXPECT_EQ(comparable(read_manifest(file.write("crate", "x")).error()),
            comparable("Can't open Cargo.toml: " +
                       os_error({20, "NotADirectory", "Not a directory"},
                                {3, "NotFound", "The system cannot find the path specified."})));
#endif
}

}  // namespace
}  // namespace quillmark

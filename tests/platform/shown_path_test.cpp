#include "shown_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.hpp"

namespace quillmark {
namespace {

namespace fs = std::filesystem;

/// Runs the test from another current folder, and goes back afterwards.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path before_;
};

TEST(ShownPath, RelativeBelowTheCurrentFolderAbsoluteElsewhere) {
  const test::TempDir temp;
  const fs::path root = fs::canonical(temp.path());
  fs::create_directories(root / "ws" / "member");
  fs::create_directories(root / "wsx");
  const InFolder in(root / "ws");

  EXPECT_EQ(shown_path((root / "ws" / "member" / "Cargo.toml").u8string()),
            (fs::path("member") / "Cargo.toml").u8string());
  // A folder whose name only begins like the current one's is not below it.
  const std::string beside = (root / "wsx" / "Cargo.toml").u8string();
  EXPECT_EQ(shown_path(beside), beside);
  const std::string above = (root / "Cargo.toml").u8string();
  EXPECT_EQ(shown_path(above), above);
  EXPECT_EQ(shown_path("member/Cargo.toml"), "member/Cargo.toml");
}

}  // namespace
}  // namespace quillmark

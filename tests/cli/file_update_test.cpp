// The README's replacement driven step by step through its hook: what
// happens when the file or its folder is swapped between the read and the
// rename, and what the temporary file lets others see while it is written.
#include "file_update.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.hpp"

#ifdef _WIN32
#include "windows_api.hpp"
// After <windows.h>, which they need.
#include <aclapi.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmark::cli {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr const char* kChanged = "the file changed while it was being updated; nothing was written";
constexpr const char* kChangedWhileRead = "the file changed while it was being read";

/// Runs `act` at one step of the replacement.
struct StepAction {
  std::string_view step;
  std::function<void()> act;

  static void at(const void* context, std::string_view step) {
    const auto& self = *static_cast<const StepAction*>(context);
    if (step == self.step) self.act();
  }

  UpdateHook hook() const { return {&StepAction::at, this}; }

  ReplaceOptions options(bool unnamed) const {
    ReplaceOptions options;
    options.unnamed_temporary = unnamed;
    options.hook = {&StepAction::at, this};
    return options;
  }
};

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

[[maybe_unused]] void put(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(text.data(), static_cast<long>(text.size()));
}

#ifndef _WIN32

/// Writes `text` over the file in place, from its start, and gives it back
/// the access and modification times it had: only its change time tells.
void rewrite_keeping_times(const fs::path& path, std::string_view text) {
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(text.data(), static_cast<long>(text.size()));
  }
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
}

#endif

// A change made while the file is read, such as an editor's save, fails the
// read: what was read may be part old, part new.
TEST(FileUpdate, AFileThatChangesWhileItIsReadIsRefused) {
  struct Case {
    const char* name;
    const char* before;  // the file when the read begins
    std::function<void(const fs::path& readme)> change;
  };
  const Case cases[] = {
      {"nothing happens", "old\n", nullptr},
      {"a line is appended", "old\n", [](const fs::path& readme) { put(readme, "more\n"); }},
      {"an editor that truncated it writes its text", "",
       [](const fs::path& readme) { put(readme, "<!-- quillmark start -->\n"); }},
#ifndef _WIN32
      {"it is rewritten in place with its size and times kept", "old\n",
       [](const fs::path& readme) { rewrite_keeping_times(readme, "new\n"); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path readme = dir.write("README.md", c.before);
    const StepAction action{"after-read", [&] {
                              if (c.change) c.change(readme);
                            }};
    Result<FileUpdate> file = FileUpdate::open(readme.string(), action.hook());
    if (c.change == nullptr) {
      ASSERT_TRUE(file) << file.error();
      EXPECT_EQ(file.value().content(), c.before);
    } else {
      ASSERT_FALSE(file);
      EXPECT_EQ(file.error(), kChangedWhileRead);
    }
  }
}

#ifndef _WIN32

// Each link on the way to the file is followed once, when it is opened, and
// the file replaced is the one it led to, in the folder it led to.
TEST(FileUpdate, ReplacesTheTargetOfItsLinks) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link (in the folder) -> target
    const char* file;  // where the README is, relative to the folder; nullptr for none
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"to a file beside it", {{"README.md", "real.md"}}, "real.md"},
      {"to a file in a subfolder", {{"README.md", "docs/real.md"}}, "docs/real.md"},
      {"to a file in a linked folder",
       {{"README.md", "alias/real.md"}, {"alias", "docs"}},
       "docs/real.md"},
      {"to a link relative to its own folder",
       {{"README.md", "docs/next.md"}, {"docs/next.md", "../other/real.md"}},
       "other/real.md"},
      {"by an absolute path", {{"README.md", "@/docs/real.md"}}, "docs/real.md"},
      {"in a loop",
       {{"README.md", "loop.md"}, {"loop.md", "README.md"}},
       nullptr,
       "Os { code: 40, kind: FilesystemLoop, message: \"Too many levels of symbolic links\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path();
    fs::create_directories(folder / "docs");
    fs::create_directories(folder / "other");
    if (c.file != nullptr) put(folder / c.file, "old\n");
    for (const auto& [link, target] : c.links) {
      std::string to = target;
      if (to[0] == '@') to = folder.string() + to.substr(1);
      fs::create_symlink(to, folder / link);
    }
    const std::set<std::string> names = names_in(folder / "docs");
    Result<FileUpdate> file = FileUpdate::open((folder / "README.md").string());
    if (c.error != nullptr) {
      ASSERT_FALSE(file);
      EXPECT_EQ(file.error(), c.error);
      continue;
    }
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file.value().content(), "old\n");
    const Result<void> replaced = file.value().replace({"new\n"});
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(slurp(folder / c.file), "new\n");
    EXPECT_FALSE(fs::is_symlink(folder / c.file));
    EXPECT_TRUE(fs::is_symlink(folder / "README.md"));
    EXPECT_EQ(names_in(folder / "docs"), names);
  }
}

TEST(FileUpdate, ReplacesTheFileThatWasReadOrNothing) {
  struct Case {
    const char* name;
    // Acts between the read and the rename, in `folder` (which holds README.md).
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> swap;
    bool replaced;                       // whether the update goes through
    const char* step = "before-rename";  // when; nullptr: before the replacement begins
    // Done before the README is opened, if anything.
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> before_open = nullptr;
  };
  const Case cases[] = {
      {"nothing happens", [](const fs::path&, const fs::path&) {}, true},
      {"a link to another file takes its name as soon as it is read",
       [](const fs::path& folder, const fs::path& elsewhere) {
         fs::remove(folder / "README.md");
         fs::create_symlink(elsewhere / "profile", folder / "README.md");
       },
       false, nullptr},
      {"a link to another file takes its name",
       [](const fs::path& folder, const fs::path& elsewhere) {
         fs::remove(folder / "README.md");
         fs::create_symlink(elsewhere / "profile", folder / "README.md");
       },
       false},
      {"another file is renamed over it",
       [](const fs::path& folder, const fs::path&) {
         put(folder / "other", "other\n");
         fs::rename(folder / "other", folder / "README.md");
       },
       false},
      {"it is removed",
       [](const fs::path& folder, const fs::path&) { fs::remove(folder / "README.md"); }, false},
      {"it is written to in place",
       [](const fs::path& folder, const fs::path&) { put(folder / "README.md", "more\n"); }, false},
      {"it is rewritten in place with its size and times kept",
       [](const fs::path& folder, const fs::path&) {
         rewrite_keeping_times(folder / "README.md", "mid\n");
       },
       false},
      {"its folder is moved and another put in its place",
       [](const fs::path& folder, const fs::path& elsewhere) {
         fs::rename(folder, elsewhere / "moved");
         fs::create_directory(folder);
         put(folder / "README.md", "decoy\n");
       },
       true},
      // By someone who may write to the folder's parent and holds a hard
      // link of the README in a folder of their own.
      {"its folder is moved and a link to a folder with a hard link of it put in its place",
       [](const fs::path& folder, const fs::path& elsewhere) {
         fs::rename(folder, elsewhere / "moved");
         fs::create_directory_symlink(elsewhere / "trap", folder);
       },
       true, nullptr,
       [](const fs::path& folder, const fs::path& elsewhere) {
         fs::create_directory(elsewhere / "trap");
         fs::create_hard_link(folder / "README.md", elsewhere / "trap" / "README.md");
       }},
  };
  for (const Case& c : cases) {
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed temporary" : ", named temporary"));
      TempDir dir;
      const fs::path folder = fs::path(dir.path()) / "shared";
      const fs::path elsewhere = fs::path(dir.path()) / "private";
      fs::create_directories(folder);
      fs::create_directories(elsewhere);
      put(folder / "README.md", "old\n");
      put(elsewhere / "profile", "profile\n");
      if (c.before_open) c.before_open(folder, elsewhere);
      Result<FileUpdate> file = FileUpdate::open((folder / "README.md").string());
      ASSERT_TRUE(file) << file.error();
      ASSERT_EQ(file.value().content(), "old\n");

      const StepAction action{c.step == nullptr ? "" : c.step, [&] { c.swap(folder, elsewhere); }};
      if (c.step == nullptr) c.swap(folder, elsewhere);
      const Result<void> replaced = file.value().replace({"new", "\n"}, action.options(unnamed));

      EXPECT_EQ(slurp(elsewhere / "profile"), "profile\n");
      if (fs::exists(elsewhere / "trap")) {
        EXPECT_EQ(slurp(elsewhere / "trap" / "README.md"), "old\n");
        EXPECT_EQ(names_in(elsewhere / "trap"), std::set<std::string>{"README.md"});
      }
      if (c.replaced) {
        ASSERT_TRUE(replaced) << replaced.error();
        const fs::path where = fs::exists(elsewhere / "moved") ? elsewhere / "moved" : folder;
        EXPECT_EQ(slurp(where / "README.md"), "new\n");
        EXPECT_EQ(names_in(where), std::set<std::string>{"README.md"});
      } else {
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error(), kChanged);
        EXPECT_NE(slurp(folder / "README.md"), "new\n");
        const std::set<std::string> names = names_in(folder);
        EXPECT_TRUE(names.empty() || names == std::set<std::string>{"README.md"});
      }
    }
  }
}

TEST(FileUpdate, TheNewFileIsTheOwnersAloneUntilItIsComplete) {
  // With no umask at all, the new file must still admit no one else while
  // it is written, and have the README's mode once renamed.
  struct NoUmask {
    mode_t before = ::umask(0);
    ~NoUmask() { ::umask(before); }
  } no_umask;
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
    TempDir dir;
    const fs::path folder = dir.path();
    put(folder / "README.md", "old\n");
    fs::permissions(folder / "README.md", fs::perms::owner_read | fs::perms::owner_write);
    Result<FileUpdate> file = FileUpdate::open((folder / "README.md").string());
    ASSERT_TRUE(file) << file.error();

    std::set<std::string> seen;
    const StepAction action{"temporary-created", [&] {
                              seen = names_in(folder);
                              for (const std::string& name : seen) {
                                if (name == "README.md") continue;
                                struct stat status;
                                ASSERT_EQ(::stat((folder / name).c_str(), &status), 0);
                                EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
                                EXPECT_EQ(status.st_size, 0) << name;
                                // The same length whatever the README's name.
                                EXPECT_EQ(name.size(), 31u) << name;
                              }
                            }};
    const Result<void> replaced = file.value().replace({"new\n"}, action.options(unnamed));
    ASSERT_TRUE(replaced) << replaced.error();
    // An unnamed file has no name in the folder until it is complete.
    EXPECT_EQ(seen.size(), unnamed ? 1u : 2u);
    struct stat status;
    ASSERT_EQ(::stat((folder / "README.md").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(slurp(folder / "README.md"), "new\n");
  }
}

#endif

#ifdef _WIN32

/// The file's access control list in the system's own notation (SDDL), e.g.
/// `D:PAI(A;;FA;;;OW)`; empty when it cannot be read.
std::wstring dacl_of(const fs::path& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::wstring();
  }
  wchar_t* text = nullptr;
  std::wstring dacl;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    dacl = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return dacl;
}

/// Gives the file the access control list `sddl` (protected from the
/// folder's when it starts with `D:P`); false on failure.
bool set_dacl(const fs::path& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  bool set = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) != 0;
  if (set) {
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        (std::wstring_view(sddl).rfind(L"D:P", 0) == 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    std::wstring name = path.wstring();
    set = SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr) ==
          ERROR_SUCCESS;
  }
  LocalFree(descriptor);
  return set;
}

// The new file admits whom the README admits, not whom its folder admits
// new files, from before its first byte on: a README kept from others stays
// so, and one shared with others stays shared.
TEST(FileUpdate, TheNewFileHasTheReadmesAccessControlList) {
  {
    // Wine accepts an access control list for a file but keeps none of it.
    TempDir probe;
    const fs::path file = probe.write("probe", "");
    if (!set_dacl(file, L"D:P(A;;FA;;;OW)") || dacl_of(file).rfind(L"D:P", 0) != 0) {
      GTEST_SKIP() << "this system does not keep the access control list set on a file (Wine "
                      "answers every file with one made from its Unix permissions), so there is "
                      "no list to see copied";
    }
  }
  struct Case {
    const char* name;
    const wchar_t* dacl;  // SDDL; OW is the owner, WD everyone, AN anonymous logons
  };
  const Case cases[] = {
      {"the owner's alone, the folder's entries kept out", L"D:P(A;;FA;;;OW)"},
      {"shared for reading with everyone, the folder's entries kept out",
       L"D:P(A;;FA;;;OW)(A;;FR;;;WD)"},
      {"an entry of its own beside the folder's", L"D:(A;;FR;;;AN)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path readme = dir.write("README.md", "old\n");
    ASSERT_TRUE(set_dacl(readme, c.dacl));
    const std::wstring before = dacl_of(readme);
    ASSERT_FALSE(before.empty());
    Result<FileUpdate> file = FileUpdate::open(readme.string());
    ASSERT_TRUE(file) << file.error();

    std::wstring temporary_dacl;
    const StepAction action{"temporary-created", [&] {
                              for (const std::string& name : names_in(dir.path())) {
                                if (name != "README.md") {
                                  temporary_dacl = dacl_of(fs::path(dir.path()) / name);
                                }
                              }
                            }};
    const Result<void> replaced = file.value().replace({"new\n"}, action.options(false));
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(slurp(readme), "new\n");
    EXPECT_EQ(temporary_dacl, before) << "while the new file was empty";
    EXPECT_EQ(dacl_of(readme), before);
  }
}

#endif

// The temporary file is always a new one: a file that already has the name
// tried is left as it is, and another name is taken. (A named temporary file
// everywhere; on Linux also the unnamed one, when it gets its name.)
TEST(FileUpdate, NeverTakesOverAFileUnderTheTemporaryName) {
  for (const bool unnamed : {false, true}) {
    TempDir dir;
    const std::string readme = dir.write("README.md", "old");
    const fs::path taken = dir.write(".quillmark-taken.tmp", "someone else's");
    Result<FileUpdate> file = FileUpdate::open(readme);
    ASSERT_TRUE(file) << file.error();
    ReplaceOptions options;
    options.unnamed_temporary = unnamed;
    options.first_temporary_name = ".quillmark-taken.tmp";
    const Result<void> replaced = file.value().replace({"new"}, options);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(slurp(readme), "new");
    EXPECT_EQ(slurp(taken), "someone else's");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{".quillmark-taken.tmp", "README.md"}));
  }
}

TEST(FileUpdate, ReadsBackWhatItRead) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 30000; ++i) big += "line " + std::to_string(i) + "\r\n";
  for (const std::string& text : {std::string(), std::string("nul\0inside", 10), big}) {
    Result<FileUpdate> file = FileUpdate::open(dir.write("README.md", text));
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file.value().content(), text);
  }
}

}  // namespace
}  // namespace quillmark::cli

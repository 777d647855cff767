// A file read whole and then replaced whole, the way an editor saves: the
// new content goes to a new file in the same folder, which is renamed over
// the old one, so that a crash leaves either the old file or the new one.
// The file replaced is the file that was read, in the folder it was found in:
// if the name comes to stand for another file in between, or the file is
// changed, nothing is written.
// Each system has its own implementation (file_update_posix.cpp,
// file_update_windows.cpp) beside what they share (file_update.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmark/result.hpp"
#include "text_file.hpp"

namespace quillmark::cli {

/// Called at the named steps of a read and its replacement, for tests that
/// act between them: "after-read" (the file is read; next comes the look
/// that tells whether it changed meanwhile), "before-replace" (the file and
/// its folder are open, and the replacement begins), "temporary-created" (the
/// new file exists and is empty) and "before-rename" (it is complete, an
/// unnamed one not yet named; next come the last check of the old file's
/// identity and the rename).
struct UpdateHook {
  void (*at)(const void* context, std::string_view step) = nullptr;
  const void* context = nullptr;
};

struct ReplaceOptions {
  /// On Linux, write into an unnamed file (O_TMPFILE) that gets a name only
  /// once it is complete. False takes the path of other systems: a named
  /// temporary file from the start.
  bool unnamed_temporary = true;
  UpdateHook hook;
  /// For tests: the name that the first attempt gives the temporary file in
  /// the file's folder, instead of one drawn afresh (the later attempts draw
  /// theirs). Empty for none.
  std::string first_temporary_name;
};

class FileUpdate {
 public:
  /// Opens and reads the file at `path`, following a symbolic link to the
  /// file it names now, and opens the folder that holds that file, each link
  /// on the way followed once. Refuses anything but a regular file without
  /// waiting and before a byte is read, as open_for_reading does, and a file
  /// that changed while it was read (its identity before the read and after
  /// it differ, or fewer or more bytes were read than it holds). A failure
  /// is the rendering of the error as Rust's std::io::Error shows it in
  /// debug form, or a sentence that says what is wrong. `hook` is called
  /// after the read.
  static Result<FileUpdate> open(const std::string& path, const UpdateHook& hook = {});

  FileUpdate(FileUpdate&& other) noexcept;
  FileUpdate& operator=(FileUpdate&&) = delete;
  FileUpdate(const FileUpdate&) = delete;
  FileUpdate& operator=(const FileUpdate&) = delete;
  ~FileUpdate();

  /// The file's bytes as they were read.
  const std::string& content() const { return content_; }

  /// Replaces the file that was read with the `pieces`, one after the other,
  /// in the folder it was found in when it was opened (on Windows: the folder
  /// that holds it now).
  /// Fails, writing nothing, when the user may not write the file (as `cp`
  /// onto it would fail), when no file can be created in its folder, or when
  /// the file changed since it was read, or (on Linux) when its access
  /// control list can't be copied. The new file keeps the old one's
  /// permissions, on Linux its extended attributes (file_attributes.hpp), on
  /// Windows its access control list, and, where the process may set them,
  /// its owner and group. Where the rename is refused for a cause that the
  /// error's own text does not name (on POSIX: a sticky folder, a mount
  /// point), a line of help follows the error.
  /// Can be called once.
  Result<void> replace(const std::vector<std::string_view>& pieces,
                       const ReplaceOptions& options = {});

  /// What the file was when it was read, to tell whether it changed.
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;  ///< the inode, or the file index on Windows
    std::uint64_t size = 0;
    /// The time of the last change to the content: seconds and nanoseconds
    /// on POSIX; on Windows a FILETIME (in 100 ns) and 0.
    std::int64_t modified = 0;
    std::int64_t modified_nanoseconds = 0;
    /// The time of the last change to the file or its attributes (which
    /// POSIX gives no user a way to set), in the same units.
    std::int64_t changed = 0;
    std::int64_t changed_nanoseconds = 0;
  };

 private:
  using Handle = FileHandle;
  /// What handle_ holds once the file is closed, or moved to another
  /// FileUpdate; and how it is closed.
  static const Handle kNoHandle;
  static void close_handle(Handle handle);

  FileUpdate(std::string path, Handle handle) : path_(std::move(path)), handle_(handle) {}

  std::string path_;
  Handle handle_;
  /// The folder that holds the file, on POSIX; kNoHandle on Windows.
  Handle folder_ = kNoHandle;
  std::string name_;  ///< the file's name in folder_
  std::string content_;
  Identity identity_;
  unsigned long mode_ = 0;  ///< the permission bits, or on Windows the attributes
  unsigned long owner_ = 0;
  unsigned long group_ = 0;
};

}  // namespace quillmark::cli

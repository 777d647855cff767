// Reading whole text files, and whatever else is open for reading, with
// failures worded as Rust's std::io::Error renders them in debug form. The
// macro reads its manifest through it; the command its manifest, standard
// input and the README it updates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

#ifdef _WIN32
using FileHandle = void*;  ///< a HANDLE
#else
using FileHandle = int;  ///< a file descriptor
#endif

/// What a reader opens besides a regular file.
enum class Accept {
  RegularFile,
  /// A pipe too, which is read until its writers are gone: for a file the
  /// user names, such as the `<(…)` of a shell.
  RegularFileOrPipe,
  /// A directory too, for the caller to refuse in its own words.
  RegularFileOrDirectory,
};

/// Opens the file at `path` (UTF-8 on every platform) for reading, shared for
/// reading, writing and deleting as Rust opens files, and returns its handle,
/// which close_file closes. Nothing is read, and only a named pipe asked for
/// may wait: a file of another kind than `accept` names fails with "it is a
/// named pipe, not a regular file" or the like. On POSIX it fails from `stat`, before it is
/// opened, and again from `fstat` once open, should the name have come to
/// stand for another file in between (a named pipe is then opened without
/// waiting, and closed unread); a named pipe accepted is opened as Rust opens
/// it, waiting for a writer. On Windows every file is opened, and all but a
/// disk file (GetFileType) refused. A directory not accepted fails as
/// reading it fails for Rust. Other failures carry the debug rendering of the
/// error, e.g. `Os { code: 2, kind: NotFound, message: "No such file or
/// directory" }`.
Result<FileHandle> open_for_reading(const std::string& path, Accept accept);

#ifndef _WIN32
/// As open_for_reading, for the file `name` in the open folder `folder`
/// (POSIX only: Windows names no file relative to a folder's handle). A
/// symbolic link is not followed: it fails as O_NOFOLLOW makes it fail, with
/// `Os { code: 40, kind: FilesystemLoop, … }` on Linux, for the caller that
/// follows links itself.
Result<FileHandle> open_for_reading_at(FileHandle folder, const std::string& name, Accept accept);
#endif

void close_file(FileHandle file);

/// Reads the whole file at `path`, opened as open_for_reading opens it, and
/// checks that it is valid UTF-8, e.g. `Error { kind: InvalidData, message:
/// "stream did not contain valid UTF-8" }` when it is not. A file whose size
/// is more than `max_size` is not read: the result holds no text.
Result<std::optional<std::string>> read_text_file(const std::string& path, Accept accept,
                                                  std::uint64_t max_size);

/// "it is WHAT, not a regular file": a file refused for its kind.
std::string not_regular_file(std::string_view what);

/// The rendering of a read whose bytes are not valid UTF-8:
/// `Error { kind: InvalidData, message: "stream did not contain valid UTF-8" }`.
std::string invalid_utf8_rendering();

/// `bytes` as text: the bytes themselves when they are valid UTF-8, or else
/// the failure, with invalid_utf8_rendering() for its message and the place
/// of the first byte that is not.
Result<std::string> utf8_text(std::string bytes);

/// Fails, as Rust does before it asks the system, when `path` holds a NUL
/// byte, which no system call can be given.
Result<void> check_path(const std::string& path);

/// The rest of the open file, pipe or terminal `file`, its bytes as they
/// are, read up to its end (for a pipe, until its writers are gone). A file
/// that tells its size is read into one allocation of that size. A failure
/// is the rendering of the error, as for files.
Result<std::string> read_open_file(FileHandle file);

/// The process's standard input, to be read with read_open_file.
FileHandle standard_input();

/// `directory` joined with a file name as Rust's Path::join does it.
std::string join_path(const std::string& directory, std::string_view name);

}  // namespace quillmark

// Reading whole text files, and whatever else is open for reading, with
// failures worded as Rust's std::io::Error renders them in debug form. The
// macro reads its manifest through it; the command its manifest, standard
// input and the README it updates.
#pragma once

#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

#ifdef _WIN32
using FileHandle = void*;  ///< a HANDLE
#else
using FileHandle = int;  ///< a file descriptor
#endif

/// Reads the whole file at `path` (UTF-8 on every platform) and checks that it
/// is valid UTF-8. A failure carries the debug rendering of the error, e.g.
/// `Os { code: 2, kind: NotFound, message: "No such file or directory" }` or
/// `Error { kind: InvalidData, message: "stream did not contain valid UTF-8" }`.
Result<std::string> read_text_file(const std::string& path);

/// The rendering of a read whose bytes are not valid UTF-8:
/// `Error { kind: InvalidData, message: "stream did not contain valid UTF-8" }`.
std::string invalid_utf8_rendering();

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

#ifdef _WIN32
/// Opens the file at `path` (UTF-8) for reading, shared for reading, writing
/// and deleting as Rust opens files, with the further `flags` of CreateFileW;
/// returns its HANDLE. A failure is the rendering of the error, as for files.
Result<void*> open_for_reading(const std::string& path, unsigned long flags);
#endif

/// `directory` joined with a file name as Rust's Path::join does it.
std::string join_path(const std::string& directory, std::string_view name);

}  // namespace quillmark

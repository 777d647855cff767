// Reading whole files and streams, with failures worded as Rust's
// std::io::Error renders them in debug form. Shared by the macro and the CLI.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

/// Reads the whole file at `path` (UTF-8 on every platform) and checks that it
/// is valid UTF-8. A failure carries the debug rendering of the error, e.g.
/// `Os { code: 2, kind: NotFound, message: "No such file or directory" }` or
/// `Error { kind: InvalidData, message: "stream did not contain valid UTF-8" }`.
Result<std::string> read_text_file(const std::string& path);

/// The rendering of a read whose bytes are not valid UTF-8:
/// `Error { kind: InvalidData, message: "stream did not contain valid UTF-8" }`.
std::string invalid_utf8_rendering();

/// The rest of an open stream, its bytes as they are; a failure is the
/// rendering of the error, as for files.
Result<std::string> read_stream(std::FILE* stream);

#ifdef _WIN32
/// Opens the file at `path` (UTF-8) for reading, shared for reading, writing
/// and deleting as Rust opens files, with the further `flags` of CreateFileW;
/// returns its HANDLE. A failure is the rendering of the error, as for files.
Result<void*> open_for_reading(const std::string& path, unsigned long flags);

/// The rest of the open file or pipe `handle` (a HANDLE), its bytes as they
/// are; the end of a pipe's writer ends its input. A failure is the
/// rendering of the Win32 error, as for files.
Result<std::string> read_handle(void* handle);
#endif

/// `directory` joined with a file name as Rust's Path::join does it.
std::string join_path(const std::string& directory, std::string_view name);

}  // namespace quillmark

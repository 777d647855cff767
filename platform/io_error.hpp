// Operating-system errors worded as Rust's std::io::Error renders them in
// debug form, so that a failure reads the same as from a Rust program.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

/// The name of Rust's io::ErrorKind for an error code of this platform: an
/// errno value on Unix, a Win32 error code on Windows. Codes Rust does not
/// classify give "Uncategorized".
std::string_view io_error_kind(int code);

/// The operating system's text for the code, as Rust obtains it (strerror_r
/// on Unix, FormatMessageW on Windows, with the trailing line break removed).
std::string os_error_message(int code);

/// `Os { code: 2, kind: NotFound, message: "No such file or directory" }`.
std::string os_error_debug(int code);

/// An error that carries a kind and a fixed message and no OS code:
/// `Error { kind: InvalidData, message: "stream did not contain valid UTF-8" }`.
std::string simple_error_debug(std::string_view kind, std::string_view message);

}  // namespace quillmark

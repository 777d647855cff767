// The standard streams as the command uses them: set up once by each entry
// of the command, and written through one function that tells a reader that
// went away apart from a failure.
#pragma once

#include <cstdio>
#include <string_view>

namespace quillmark::cli {

/// Sets up the standard streams before anything is read or written; both
/// entries of the command call it first.
/// - Binary mode on Windows. The C runtime opens them in text mode, which
///   turns each "\n" written into "\r\n" (and a read "\r\n" into "\n",
///   stopping at Ctrl-Z). The command writes LF line ends everywhere, as
///   Rust's print! and eprintln! do.
/// - SIGPIPE ignored where it exists, so that a write to a pipe nobody reads
///   any more fails (see write_whole) instead of killing the process.
void set_up_standard_streams();

enum class Written {
  Whole,
  /// The stream is a pipe whose reader has closed it (`quillmark | head -1`).
  /// That is not a failure: the rest of the output has nobody to read it,
  /// and the run ends with the status it has anyway.
  ReaderGone,
  Failed,
};

/// Writes `text` whole to `stream` and flushes it.
Written write_whole(std::FILE* stream, std::string_view text);

}  // namespace quillmark::cli

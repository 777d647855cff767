// The failure of the rename that puts a file's new content in its place: the
// error as Rust shows it and, for an error whose text leaves the user without
// a clue, a line of help that says what stands in the way and what to do.
#pragma once

#include <string>

namespace quillmark::cli {

#ifndef _WIN32
/// `error`, an errno value from renaming a new file over a file in the folder
/// open as `folder`, in Rust's debug form; for EPERM in a sticky folder
/// (as /tmp is) and for EBUSY (the file is a mount point), a second line
/// `  = help: …`.
std::string rename_failure(int error, int folder);
#endif

}  // namespace quillmark::cli

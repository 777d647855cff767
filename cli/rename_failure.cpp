/*
 * Builds the error text for a failed rename, starting from the errno's debug form and appending a
 * help line for two causes.
 */
#include "rename_failure.hpp"

#ifndef _WIN32

#include <sys/stat.h>

#include <cerrno>

#include "io_error.hpp"

namespace quillmark::cli {

std::string rename_failure(int error, int folder) {
  std::string failure = os_error_debug(error);
  struct stat status;
  // The mode is tested last because status is filled only when fstat succeeds; if fstat fails, the
  // error text goes back without help.
  if (error == EPERM && ::fstat(folder, &status) == 0 && (status.st_mode & S_ISVTX) != 0) {
    failure +=
        "\n  = help: its folder is sticky (as /tmp is), where only the file's owner, the folder's "
        "owner or root may replace the file; run the command as one of them, or on a copy in "
        "another folder and `cp` the copy back";
  } else if (error == EBUSY) {
    failure +=
        "\n  = help: the file is a mount point (a file mounted on its own, as a container's "
        "single-file volume is), which a rename cannot replace; mount its folder instead, or "
        "run the command where the file is not mounted";
  }
  return failure;
}

}  // namespace quillmark::cli

#endif

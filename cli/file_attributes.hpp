// What a new file takes from the file it replaces, besides its content and
// its owner: the permission bits and, on Linux, the extended attributes, the
// access control list and the SELinux label among them. POSIX only: on
// Windows the new file gets the old one's security descriptor when it is
// created (file_update_windows.cpp).
#pragma once

#ifndef _WIN32

#include <sys/types.h>

#include "quillmark/result.hpp"

namespace quillmark::cli {

/// Gives the new file `to`, complete and still readable by its owner only,
/// the permissions `mode` and the extended attributes of the file `from`
/// that it replaces, whose group was `group`. The attributes that this file
/// system or this process cannot set are left out, but for the access
/// control list: one that cannot be given, or one that the folder gave the
/// new file where `from` has none and that cannot be removed, is a failure.
/// Where the new file's group is not `group` (the process could not give it
/// that one), its group gets no more than every user gets: the mode's group
/// bits, or with an access control list the owning group's entry.
Result<void> take_attributes(int from, int to, mode_t mode, gid_t group);

}  // namespace quillmark::cli

#endif  // !_WIN32

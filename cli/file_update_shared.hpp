// What the two implementations of FileUpdate share (file_update_posix.cpp and
// file_update_windows.cpp): the failure of a file that changed, the steps
// the hook is called at, how an identity is compared, and the temporary
// file's name.
#pragma once

#include <string>
#include <string_view>

#include "file_update.hpp"

namespace quillmark::cli::update {

/// The failures of a file changed under the update: between its read and
/// the rename, and while it was read.
extern const char* const kFileChanged;
extern const char* const kFileChangedWhileRead;

/// How many names a temporary file is given to find one not taken.
constexpr unsigned kNameAttempts = 100;

/// Calls the hook, or the options' hook, if any, at `step`.
void at_step(const UpdateHook& hook, std::string_view step);
void at_step(const ReplaceOptions& options, std::string_view step);

/// Whether two identities are the same file.
bool same_file(const FileUpdate::Identity& a, const FileUpdate::Identity& b);

/// Whether two identities are the same file with the same size and times of
/// its last changes.
bool same_state(const FileUpdate::Identity& a, const FileUpdate::Identity& b);

/// The name of the temporary file at the attempt (counted from 0) of the
/// process: the tests' first name, or one drawn afresh.
std::string candidate_name(const ReplaceOptions& options, unsigned long process, unsigned attempt);

}  // namespace quillmark::cli::update

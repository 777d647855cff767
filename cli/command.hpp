// The `quillmark` command as a whole: command line in, exit status out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmark::cli {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

/// Runs the command with `arguments` (the program's name not among them).
/// `program` is how the user called it ("quillmark", "cargo-quillmark",
/// "cargo quillmark"), for its usage and the commands it suggests. Never throws: whatever escapes,
/// running out of memory included, ends as "error: ..." and exit status 1.
int run(const std::vector<std::string>& arguments, std::string_view program) noexcept;

}  // namespace quillmark::cli

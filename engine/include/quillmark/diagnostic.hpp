// How a failure that lies in a text reads: the lines after its message, in
// the form rustc gives its own errors.
#pragma once

#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

/// The lines that follow a failure's message, each ending in a line feed,
/// as rustc writes them: for each place, `--> PATH:LINE:COLUMN`, then the
/// line of `text` it stands on under a `|` gutter with a `^` under the
/// column and the place's note after it; then `= help: ` and the help. A
/// failure without places names the file alone (`--> PATH`). `text` is the
/// text that the places count in; when it is empty, its lines are left out.
std::string failure_details(const Failure& failure, std::string_view path, std::string_view text);

}  // namespace quillmark

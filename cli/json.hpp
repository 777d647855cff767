// The manifest's documentation as one JSON document, for other tools.
#pragma once

#include <string>
#include <string_view>

#include "quillmark/documentation.hpp"

namespace quillmark::cli {

/// The members of version 1 of the document, without its braces: "version",
/// "items" in manifest order and the lint's "findings". Each of its lines
/// begins with `indent`, and the last ends with a line feed, not a comma.
Result<std::string> documentation_fields(const Documentation& documentation,
                                         std::string_view indent);

/// A failure as a JSON object: its "message", the "line" and "column" of
/// its place (null where it has none) and its "help" (null where it has none).
std::string error_json(const Failure& failure);

/// A failure as one document: `{"version": 1, "error": {…}}`.
std::string failure_json(const Failure& failure);

/// `text` as a JSON string: quoted, with `"`, `\` and every control
/// character escaped, and any byte that is not valid UTF-8 as U+FFFD.
std::string json_string(std::string_view text);

}  // namespace quillmark::cli

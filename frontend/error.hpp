// Failures of the manifest and of file access as compile errors: the message
// written into `::core::compile_error!{"…"}` source text, which the compiler
// lexes. (Argument errors point at a token; see args.hpp.)
#pragma once

#include <string>
#include <string_view>

#include "expansion.hpp"

namespace quillmark {

/// The message written for the inside of a Rust string literal: tab, CR and
/// LF as `\t` `\r` `\n`; backslash, `'` and `"` behind a backslash; the other
/// characters from U+0020 to U+007E as they are; everything else as `\u{…}`
/// in lower-case hex (a malformed UTF-8 byte counts as U+FFFD).
std::string escape_message(std::string_view message);

/// `::core::compile_error!{"<escaped message>"}`.
std::string compile_error_source(std::string_view message);

/// The expansion that reports `message` as a compile error at the invocation.
Expansion error(std::string_view message);

/// An expansion abandoned the way Rust's `Result::unwrap` reports an `Err`:
/// "called `Result::unwrap()` on an `Err` value: " and the error's debug form.
Expansion unwrap_failed(std::string_view error_debug);

}  // namespace quillmark

// Decoding the text of a string literal token into the string it denotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

/// The value of a string literal given its source text, or nothing when the
/// text is not exactly one string literal. Accepted: a plain literal
/// (`"a\n"`, every escape of the language resolved) and a raw one (`r"…"`,
/// `r#"…"#`, any number of `#`), each optionally followed by a suffix (an
/// identifier right after the closing quote, not part of the value).
/// Rejected: byte strings, C strings, characters, numbers, malformed escapes,
/// a carriage return not followed by a line feed, and anything else.
std::optional<std::string> decode_string_literal(std::string_view source);

}  // namespace quillmark

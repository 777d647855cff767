// The ways a manifest fails to read: each failure's message, the places in
// the manifest it points at, and the help that says what to do about it.
#pragma once

#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark::engine {

/// Where `at`, a pointer into `text` (or its end), stands: the 1-based line
/// and the 1-based column in characters.
FailurePlace place_of(std::string_view text, const char* at);

/// A `##` comment above a line that is neither a feature nor an optional
/// dependency; `line` is that line, trimmed, a view into `text`.
Failure not_a_feature(std::string_view text, std::string_view line);

/// A `#!` line, `text_line`, while the `##` comment that begins at
/// `comment_line` waits for its feature.
Failure comment_then_text(std::string_view text, std::string_view text_line,
                          std::string_view comment_line);

/// A `##` comment, whose last line is `last_line`, with no feature after it
/// before the manifest ends.
Failure comment_at_end(std::string_view text, std::string_view last_line);

/// A `##` comment, `comment` (its lines joined), above `key`, which is no
/// feature: a key of a table other than `[features]` and the dependencies.
Failure comment_above_key(std::string_view text, std::string_view key, std::string_view comment);

/// A `##` comment above `key`, a dependency that is not optional. `place` is
/// what to point at: the key, or the header of the dependency's own table.
Failure dependency_not_optional(std::string_view text, std::string_view key,
                                std::string_view place);

/// A table header, `line`, without its closing `]`.
Failure header_not_closed(std::string_view text, std::string_view line);

/// What is wrong with a value that does not balance: where it went wrong
/// and how.
struct Unbalanced {
  enum class Kind { stray_closer, bracket_open, string_open };
  Kind kind = Kind::bracket_open;
  const char* at = nullptr;  ///< the stray closer, or the bracket or string left open
};

/// The value of `key`, which begins at `value`, does not balance, for
/// `reason`, the message of get_balanced().
Failure value_unbalanced(std::string_view text, std::string_view key, std::string_view value,
                         std::string_view reason, const Unbalanced& fault);

/// The value of `key` in `[features]`, which begins at `value`, is no list.
Failure feature_not_a_list(std::string_view text, std::string_view key, std::string_view value);

}  // namespace quillmark::engine

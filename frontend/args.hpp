// The macro's arguments: `quillmark!()` or `quillmark!(feature_label = "…")`.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "quillmark/engine.hpp"
#include "tokens.hpp"

namespace quillmark {

/// A malformed argument: the message, and the input token it points at
/// (nothing for the invocation, when a token is missing).
struct ArgumentError {
  std::string_view message;
  std::optional<std::size_t> anchor;
};

/// The arguments, or the error when they are malformed.
struct ParsedArgs {
  std::optional<Args> args;  ///< nothing when malformed
  ArgumentError error;       ///< meaningful only when `args` is nothing
};

/// Reads the tokens between the macro's parentheses: nothing, or
/// `feature_label = <string literal containing "{feature}">`. Only the first
/// problem is reported.
ParsedArgs parse_args(const Tokens& input);

}  // namespace quillmark

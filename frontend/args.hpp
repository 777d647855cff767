// The macro's arguments: `quillmark!()` or `quillmark!(feature_label = "…")`,
// and the diagnostics that point at a malformed argument.
#pragma once

#include <optional>
#include <string_view>

#include "host.hpp"
#include "quillmark/engine.hpp"

namespace quillmark {

/// The arguments, or when they are malformed the diagnostic tokens.
struct ParsedArgs {
  std::optional<Args> args;        ///< nothing when malformed
  host::TokenStream diagnostic{};  ///< meaningful only when `args` is nothing
};

/// Reads the tokens between the macro's parentheses: nothing, or
/// `feature_label = <string literal containing "{feature}">`. Yields the
/// arguments, or `compile_error!{…}` tokens pointing at the first token that
/// is wrong (at the invocation when a token is missing).
ParsedArgs parse_args(host::Host& host, host::TokenStream input);

/// The tokens `compile_error!{"message"}`, every one of them at the span of
/// `anchor`, or at the invocation (Span::call_site) when there is no anchor.
host::TokenStream compile_error(host::Host& host, std::string_view message,
                                std::optional<host::TokenTree> anchor);

}  // namespace quillmark

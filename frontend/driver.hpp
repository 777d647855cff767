// The macro's entry: argument tokens in, expansion tokens out.
#pragma once

#include <string>

#include "environment.hpp"
#include "host.hpp"
#include "quillmark/engine.hpp"

namespace quillmark {

/// What one invocation produced.
struct Expansion {
  enum class Kind {
    Expanded,   ///< `tokens` is the documentation literal
    Failed,     ///< `tokens` expand to a compile error
    Abandoned,  ///< no tokens; the host reports the macro as failed with `message`
  };
  Kind kind;
  host::TokenStream tokens;  ///< meaningless when Abandoned
  std::string message;       ///< empty unless Abandoned
};

/// The registered entry, reading CARGO_MANIFEST_DIR from the process environment.
Expansion quillmark(host::Host& host, host::TokenStream args);

/// The entry with the environment given: the arguments are parsed, and their
/// diagnostic returned if they are malformed; otherwise quillmark_impl runs.
Expansion quillmark(host::Host& host, host::TokenStream args, const Environment& environment);

/// Documents the crate that CARGO_MANIFEST_DIR names: one string literal
/// holding the Markdown, or the compile error of a manifest or file failure.
/// The expansion is abandoned when the variable is unset or not Unicode.
Expansion quillmark_impl(host::Host& host, const Args& args, const Environment& environment);

}  // namespace quillmark

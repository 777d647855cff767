// The macro's entry: argument tokens in, expansion tokens out.
#pragma once

#include <string>

#include "host.hpp"

namespace quillmark {

/// What one invocation produced.
struct Expansion {
  enum class Kind {
    Expanded,   ///< `tokens` is the documentation literal
    Failed,     ///< `tokens` expand to a compile error
    Abandoned,  ///< no tokens; the host reports the macro as failed with `message`
  };
  Kind kind;
  host::TokenStream tokens;
  std::string message;
};

/// The registered entry, reading CARGO_MANIFEST_DIR from the process environment.
Expansion quillmark(host::Host& host, host::TokenStream args);

}  // namespace quillmark

// What one invocation of the macro produces.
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
  host::TokenStream tokens;  ///< meaningless when Abandoned
  std::string message;       ///< empty unless Abandoned
};

}  // namespace quillmark

// What one invocation of the macro produces.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quillmark {

struct Expansion {
  enum class Kind {
    Literal,        ///< one string literal whose value is `text`
    ArgumentError,  ///< `compile_error!{"text"}` at the input token `anchor`
    Error,          ///< `::core::compile_error!{"text"}` at the invocation
  };
  Kind kind;
  std::string text;
  /// The index of the input token an error points at; nothing for the
  /// invocation itself.
  std::optional<std::size_t> anchor;
};

}  // namespace quillmark

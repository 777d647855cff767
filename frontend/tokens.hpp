// The macro's input as the compiler hands it over: its token trees in one
// flat array, in source order, each group followed by its contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmark {

struct Token {
  enum class Kind : std::uint8_t { Group, Ident, Punct, Literal };
  enum class Spacing : std::uint8_t { Alone, Joint };
  enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };

  Kind kind = Kind::Ident;
  /// An identifier as written (a raw one with its `r#`), or a literal's
  /// source text (`"a\n"`, `r#"x"#suffix`).
  std::string_view text;
  char32_t punct = 0;
  Spacing spacing = Spacing::Alone;
  Delimiter delimiter = Delimiter::Parenthesis;
  /// A group: the number of entries after it that are its contents.
  std::size_t group_len = 0;
};

using Tokens = std::vector<Token>;

}  // namespace quillmark

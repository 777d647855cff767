// A lexer for the token text that tests write: macro arguments such as
// `feature_label = r#"<b>{feature}</b>"#` and source like
// `::core::compile_error!{"…"}`. It finds token boundaries the way the Rust
// lexer does for identifiers, punctuation, delimiters, literals of every
// kind (with suffixes), white space and comments; it does not check what a
// literal holds. Non-ASCII characters other than white space are taken as
// identifier characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"
#include "quillmark/result.hpp"

namespace quillmark::stand_in {

/// One token, or the opening or closing delimiter of a group, in source order.
struct Lexeme {
  enum class Kind { Ident, Punct, Literal, Open, Close };
  Kind kind = Kind::Ident;
  std::string text;  ///< an identifier (`r#` included) or a literal as written
  char32_t punct = 0;
  host::Spacing spacing = host::Spacing::Alone;
  host::Delimiter delimiter = host::Delimiter::Parenthesis;  ///< Open and Close
  std::size_t offset = 0;                                    ///< where it starts, in bytes
  std::size_t length = 0;  ///< its bytes; for Open, the whole group up to its closing delimiter
};

/// The lexemes of the text, or a message saying where and why lexing failed
/// (unterminated literal or comment, unbalanced delimiter, unknown character,
/// malformed UTF-8). Doc comments come out as the `#[doc = r"…"]` tokens the
/// compiler turns them into, at the comment's place.
Result<std::vector<Lexeme>> lex(std::string_view source);

}  // namespace quillmark::stand_in

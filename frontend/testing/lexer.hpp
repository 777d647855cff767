// A lexer for the token text that tests write: macro arguments such as
// `feature_label = r#"<b>{feature}</b>"#` and source like
// `::core::compile_error!{"…"}`. It finds token boundaries the way the Rust
// lexer does for identifiers, punctuation, delimiters, literals of every
// kind (with suffixes), white space and comments; it does not check what a
// literal holds. Non-ASCII characters other than white space are taken as
// identifier characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmark/result.hpp"
#include "tokens.hpp"

namespace quillmark::test {

/// One token, or the opening or closing delimiter of a group, in source order.
struct Lexeme {
  enum class Kind { Ident, Punct, Literal, Open, Close };
  Kind kind = Kind::Ident;
  std::string text;  ///< an identifier (`r#` included) or a literal as written
  char32_t punct = 0;
  Token::Spacing spacing = Token::Spacing::Alone;
  Token::Delimiter delimiter = Token::Delimiter::Parenthesis;  ///< Open and Close
  std::size_t offset = 0;                                      ///< where it starts, in bytes
  std::size_t length = 0;  ///< its bytes; for Open, the whole group up to its closing delimiter
};

/// The lexemes of the text, or a message saying where and why lexing failed
/// (unterminated literal or comment, unbalanced delimiter, unknown character,
/// malformed UTF-8).
Result<std::vector<Lexeme>> lex(std::string_view source);

/// Text lexed into the token array that the compiler would hand the macro.
class TestTokens {
 public:
  /// Throws std::invalid_argument when the text does not lex.
  explicit TestTokens(std::string_view source);
  TestTokens(const TestTokens&) = delete;
  TestTokens& operator=(const TestTokens&) = delete;

  const Tokens& tokens() const { return tokens_; }

  /// Where the token at `index` is in the text, as a line of carets under it
  /// (e.g. "              ^" for the 15th character, with "line 2: " before
  /// it on a later line); "call site" for nothing.
  std::string caret(std::optional<std::size_t> index) const;

 private:
  std::string source_;
  std::vector<Lexeme> lexemes_;
  Tokens tokens_;
  std::vector<const Lexeme*> places_;  ///< the lexeme of each token
};

}  // namespace quillmark::test

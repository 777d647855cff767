// The token interface the front end needs from a compiler. Two hosts implement
// it: the Rust compiler, through the adapter in rustc/, and the in-memory
// stand-in in testing/.
//
// Tokens, streams, iterators and spans are opaque handles issued by the host
// and valid for one expansion only. A host is used by one expansion on one
// thread; it holds no state shared with any other expansion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark::host {

struct Span {
  std::uint32_t id;
};
struct TokenTree {
  std::uint32_t id;
};
struct TokenStream {
  std::uint32_t id;
};
/// A cursor over the top-level trees of one stream.
struct TokenIter {
  std::uint32_t id;
};

enum class TokenKind : std::uint8_t { Group, Ident, Punct, Literal };
enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

class Host {
 public:
  virtual ~Host() = default;

  // Reading an input stream.
  virtual TokenIter into_iter(TokenStream stream) = 0;
  /// The next tree, or nothing at the end (and at every call after it).
  virtual std::optional<TokenTree> next(TokenIter iter) = 0;
  virtual TokenKind kind(TokenTree tree) = 0;
  /// The identifier as written, a raw identifier with its `r#`. Ident only.
  virtual std::string ident_text(TokenTree tree) = 0;
  /// Punct only.
  virtual char32_t punct_char(TokenTree tree) = 0;
  /// The literal's source text, e.g. `"a\n"` or `r#"x"#suffix`. Literal only.
  virtual std::string literal_text(TokenTree tree) = 0;
  virtual Span span(TokenTree tree) = 0;
  virtual Span call_site() = 0;

  // Building an output stream.
  virtual TokenTree new_ident(std::string_view text, Span span) = 0;
  virtual TokenTree new_punct(char32_t ch, Spacing spacing) = 0;
  /// A string literal whose value is exactly `text` (UTF-8); the host escapes.
  virtual TokenTree new_string_literal(std::string_view text) = 0;
  virtual TokenTree new_group(Delimiter delimiter, TokenStream stream) = 0;
  virtual void set_span(TokenTree tree, Span span) = 0;
  virtual TokenStream new_stream(const TokenTree* trees, std::size_t count) = 0;
  /// Source text lexed into tokens, or the host's debug rendering of the
  /// lexing failure.
  virtual Result<TokenStream> parse(std::string_view source) = 0;

 protected:
  Host() = default;
  Host(const Host&) = default;
  Host& operator=(const Host&) = default;
};

}  // namespace quillmark::host

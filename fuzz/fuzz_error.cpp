// error(message): the source text it builds lexes to
// `::core::compile_error!{<one literal>}`, and the literal decodes to the
// message itself when the message is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error.hpp"
#include "literal.hpp"
#include "property.hpp"
#include "strict_utf8.hpp"
#include "testing/lexer.hpp"

namespace {

using quillmark::fuzz::require;
using quillmark::test::Lexeme;

bool is_punct(const Lexeme& lexeme, char32_t c) {
  return lexeme.kind == Lexeme::Kind::Punct && lexeme.punct == c;
}

bool is_ident(const Lexeme& lexeme, std::string_view text) {
  return lexeme.kind == Lexeme::Kind::Ident && lexeme.text == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  // The source is built on its own here so that it can be taken apart below and then compared with
  // what error() returns for the same message.
  const std::string source = quillmark::compile_error_source(message);

  const auto lexed = quillmark::test::lex(source);
  // Dumping comes before the check because require aborts, so nothing after a broken property
  // would be printed.
  if (!lexed) {
    quillmark::fuzz::dump("message", message);
    quillmark::fuzz::dump("source", source);
  }
  require(lexed.ok(), "the compile error source lexes");
  const auto& l = lexed.value();
  // The lexer gives each colon its own lexeme, so the two `::` count as four and the total is 4 +
  // 2 identifiers + `!` + open, literal and close = 10. The size is tested first, which keeps the
  // indexing up to l[9] in range.
  const bool shape = l.size() == 10 && is_punct(l[0], U':') && is_punct(l[1], U':') &&
                     is_ident(l[2], "core") && is_punct(l[3], U':') && is_punct(l[4], U':') &&
                     is_ident(l[5], "compile_error") && is_punct(l[6], U'!') &&
                     l[7].kind == Lexeme::Kind::Open &&
                     l[7].delimiter == quillmark::Token::Delimiter::Brace &&
                     l[8].kind == Lexeme::Kind::Literal && l[9].kind == Lexeme::Kind::Close;
  if (!shape) quillmark::fuzz::dump("source", source);
  require(shape, "the source is ::core::compile_error!{<literal>}");

  // Reading l[8] relies on the shape check above, which has established that it exists and is a
  // literal.
  const auto decoded = quillmark::decode_string_literal(l[8].text);
  if (!decoded) quillmark::fuzz::dump("source", source);
  require(decoded.has_value(), "the literal of the compile error decodes");
  // A message that is not valid UTF-8, such as the lone byte 0xFF, must still lex and decode, but
  // its decoded text is not compared.
  if (quillmark::fuzz::is_valid_utf8(message)) {
    if (*decoded != message) {
      quillmark::fuzz::dump("message", message);
      quillmark::fuzz::dump("decoded", *decoded);
    }
    require(*decoded == message, "the literal decodes to the message");
  }

  const auto expansion = quillmark::error(message);
  require(expansion.kind == quillmark::Expansion::Kind::Source && expansion.text == source,
          "error() gives that source, never an abandoned expansion");
  return 0;
}

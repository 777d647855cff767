// The stand-in host's Literal::string: the literal it writes for a text is one
// literal token that decodes back to that text (when the text is valid UTF-8).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "literal.hpp"
#include "property.hpp"
#include "strict_utf8.hpp"
#include "testing/lexer.hpp"
#include "testing/stand_in_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillmark::fuzz::require;
  // The view takes its length from size, so NUL bytes in the input stay part of the text.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  quillmark::stand_in::StandInHost host;
  const std::string literal = host.literal_text(host.new_string_literal(text));

  const auto lexed = quillmark::stand_in::lex(literal);
  // The size test guards the access to element 0. Comparing the token's text with the whole
  // literal also demands that the token covers everything written, not just a part of it.
  const bool one_literal = lexed.ok() && lexed.value().size() == 1 &&
                           lexed.value()[0].kind == quillmark::stand_in::Lexeme::Kind::Literal &&
                           lexed.value()[0].text == literal;
  if (!one_literal) quillmark::fuzz::dump("literal", literal);
  require(one_literal, "Literal::string writes one literal token");

  const auto decoded = quillmark::decode_string_literal(literal);
  if (!decoded) quillmark::fuzz::dump("literal", literal);
  require(decoded.has_value(), "Literal::string writes a string literal");
  // The checks above hold for any bytes; only the exact round trip needs valid UTF-8, so an input
  // like the lone byte 0xFF ends here.
  if (!quillmark::fuzz::is_valid_utf8(text)) return 0;
  if (*decoded != text) {
    quillmark::fuzz::dump("text", text);
    quillmark::fuzz::dump("literal", literal);
    quillmark::fuzz::dump("decoded", *decoded);
  }
  require(*decoded == text, "the literal decodes back to the text");
  return 0;
}

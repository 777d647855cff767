// parse_args on whatever the stand-in host lexes from the input. Accepted
// arguments carry a label with "{feature}", or no label exactly when there
// are no tokens; rejected ones give `compile_error!{"…"}` holding one of the
// argument messages.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "args.hpp"
#include "literal.hpp"
#include "property.hpp"
#include "testing/lexer.hpp"
#include "testing/stand_in_host.hpp"

namespace {

using quillmark::fuzz::require;
using quillmark::stand_in::Lexeme;

bool is_argument_message(std::string_view message) {
  static constexpr std::array<std::string_view, 4> kMessages = {
      "expected `feature_label`",
      "expected `=`",
      "expected a string literal containing the substring \"{feature}\"",
      "unexpected token after the format string",
  };
  for (const auto known : kMessages) {
    if (message == known) return true;
  }
  return false;
}

void check_diagnostic(const std::string& rendered) {
  const auto lexed = quillmark::stand_in::lex(rendered);
  require(lexed.ok(), "the diagnostic renders as text that lexes");
  const auto& lexemes = lexed.value();
  const bool shape = lexemes.size() == 5 && lexemes[0].kind == Lexeme::Kind::Ident &&
                     lexemes[0].text == "compile_error" && lexemes[1].kind == Lexeme::Kind::Punct &&
                     lexemes[1].punct == U'!' && lexemes[2].kind == Lexeme::Kind::Open &&
                     lexemes[2].delimiter == quillmark::host::Delimiter::Brace &&
                     lexemes[3].kind == Lexeme::Kind::Literal &&
                     lexemes[4].kind == Lexeme::Kind::Close;
  if (!shape) quillmark::fuzz::dump("diagnostic", rendered);
  require(shape, "the diagnostic is compile_error!{<literal>}");
  const auto message = quillmark::decode_string_literal(lexemes[3].text);
  const bool known = message && is_argument_message(*message);
  if (!known) quillmark::fuzz::dump("diagnostic", rendered);
  require(known, "the diagnostic carries one of the argument messages");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  quillmark::stand_in::StandInHost host;
  const auto stream = host.lex(source);
  if (!stream) return 0;
  const std::size_t token_count = host.trees(stream.value()).size();

  const auto parsed = quillmark::parse_args(host, stream.value());
  if (const auto& args = parsed.args) {
    if (args->feature_label) {
      const bool placeholder = args->feature_label->find("{feature}") != std::string::npos;
      if (!placeholder) quillmark::fuzz::dump("arguments", source);
      require(placeholder, "an accepted label contains {feature}");
    } else {
      require(token_count == 0, "arguments without a label have no tokens");
    }
  } else {
    check_diagnostic(host.render(parsed.diagnostic));
  }
  return 0;
}

// parse_args on the tokens lexed from the input. Accepted arguments carry a
// label with "{feature}", or no label exactly when there are no tokens;
// rejected ones carry one of the argument messages and point at the
// invocation or at a top-level token of the input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "args.hpp"
#include "property.hpp"
#include "testing/lexer.hpp"

namespace {

using quillmark::fuzz::require;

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

/// Whether `index` is a token of the input outside every group.
bool is_top_level(const quillmark::Tokens& tokens, std::size_t index) {
  for (std::size_t i = 0; i < tokens.size(); i += 1 + tokens[i].group_len) {
    if (i == index) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  if (!quillmark::test::lex(source)) return 0;
  const quillmark::test::TestTokens input(source);
  const quillmark::Tokens& tokens = input.tokens();

  const auto parsed = quillmark::parse_args(tokens);
  if (const auto& args = parsed.args) {
    if (args->feature_label) {
      const bool placeholder = args->feature_label->find("{feature}") != std::string::npos;
      if (!placeholder) quillmark::fuzz::dump("arguments", source);
      require(placeholder, "an accepted label contains {feature}");
    } else {
      require(tokens.empty(), "arguments without a label have no tokens");
    }
    return 0;
  }
  if (!is_argument_message(parsed.error.message)) quillmark::fuzz::dump("arguments", source);
  require(is_argument_message(parsed.error.message), "the error is one of the argument messages");
  const bool anchored = !parsed.error.anchor || is_top_level(tokens, *parsed.error.anchor);
  if (!anchored) quillmark::fuzz::dump("arguments", source);
  require(anchored, "the error points at the invocation or at a top-level token");
  return 0;
}

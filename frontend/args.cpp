/*
 * Matches the flat token array against one fixed shape: identifier, `=`, literal, end. It pulls
 * one top-level tree at a time from a cursor, and a step runs only if the one before it matched,
 * so the first mismatch decides the error. An error carries the index of the offending tree, or
 * nothing when the input ended too early.
 */
#include "args.hpp"

#include <string>
#include <utility>

#include "literal.hpp"

namespace quillmark {

namespace {

constexpr std::string_view kExpectedName = "expected `feature_label`";
constexpr std::string_view kExpectedEquals = "expected `=`";
constexpr std::string_view kExpectedLabel =
    "expected a string literal containing the substring \"{feature}\"";
constexpr std::string_view kUnexpectedToken = "unexpected token after the format string";

/// The top-level trees of the input one at a time, a group's contents
/// skipped; nothing once they have run out.
class ArgumentCursor {
 public:
  explicit ArgumentCursor(const Tokens& input) : input_(input) {}

  std::optional<std::size_t> next() {
    if (next_ >= input_.size()) return std::nullopt;
    const std::size_t index = next_;
    // A group's contents sit right behind it in the array: a group at 3 with a group_len of 4 puts
    // the next tree at 8.
    next_ += 1 + input_[index].group_len;
    return index;
  }

 private:
  const Tokens& input_;
  std::size_t next_ = 0;
};

/// The label a token spells, if it is a string literal holding the placeholder.
std::optional<std::string> label_of(const Token& token) {
  if (token.kind != Token::Kind::Literal) return std::nullopt;
  std::optional<std::string> value = decode_string_literal(token.text);
  if (!value || !is_feature_label(*value)) return std::nullopt;
  return value;
}

// The message is kept as a view, so it must outlive the result; the constants above do.
ParsedArgs rejected(std::string_view message, std::optional<std::size_t> anchor) {
  return {std::nullopt, ArgumentError{message, anchor}};
}

}  // namespace

ParsedArgs parse_args(const Tokens& input) {
  ArgumentCursor cursor(input);

  const std::optional<std::size_t> name = cursor.next();
  if (!name) return {Args{}, {}};
  const Token& first = input[*name];
  if (first.kind != Token::Kind::Ident || first.text != "feature_label") {
    return rejected(kExpectedName, name);
  }

  const std::optional<std::size_t> equals = cursor.next();
  if (!equals || input[*equals].kind != Token::Kind::Punct || input[*equals].punct != U'=') {
    return rejected(kExpectedEquals, equals);
  }

  const std::optional<std::size_t> literal = cursor.next();
  if (!literal) return rejected(kExpectedLabel, std::nullopt);
  std::optional<std::string> label = label_of(input[*literal]);
  if (!label) return rejected(kExpectedLabel, literal);

  // A trailing comma counts as an extra tree, so it is rejected too.
  const std::optional<std::size_t> extra = cursor.next();
  if (extra) return rejected(kUnexpectedToken, extra);

  return {Args{std::move(label)}, {}};
}

}  // namespace quillmark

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

/// The argument trees one at a time; once the host has signalled the end, it
/// is not asked again.
class ArgumentCursor {
 public:
  ArgumentCursor(host::Host& host, host::TokenStream stream)
      : host_(host), iter_(host.into_iter(stream)) {}

  std::optional<host::TokenTree> next() {
    if (ended_) return std::nullopt;
    std::optional<host::TokenTree> tree = host_.next(iter_);
    if (!tree) ended_ = true;
    return tree;
  }

 private:
  host::Host& host_;
  host::TokenIter iter_;
  bool ended_ = false;
};

bool is_ident(host::Host& host, host::TokenTree tree, std::string_view text) {
  return host.kind(tree) == host::TokenKind::Ident && host.ident_text(tree) == text;
}

bool is_punct(host::Host& host, host::TokenTree tree, char32_t ch) {
  return host.kind(tree) == host::TokenKind::Punct && host.punct_char(tree) == ch;
}

/// The label a literal token spells, if it is a string literal holding the placeholder.
std::optional<std::string> label_of(host::Host& host, host::TokenTree tree) {
  if (host.kind(tree) != host::TokenKind::Literal) return std::nullopt;
  std::optional<std::string> value = decode_string_literal(host.literal_text(tree));
  if (!value || !is_feature_label(*value)) return std::nullopt;
  return value;
}

ParsedArgs rejected(host::TokenStream diagnostic) {
  return {std::nullopt, diagnostic};
}

}  // namespace

ParsedArgs parse_args(host::Host& host, host::TokenStream input) {
  ArgumentCursor cursor(host, input);

  const std::optional<host::TokenTree> name = cursor.next();
  if (!name) return {Args{}};
  if (!is_ident(host, *name, "feature_label"))
    return rejected(compile_error(host, kExpectedName, name));

  const std::optional<host::TokenTree> equals = cursor.next();
  if (!equals || !is_punct(host, *equals, U'=')) {
    return rejected(compile_error(host, kExpectedEquals, equals));
  }

  const std::optional<host::TokenTree> literal = cursor.next();
  if (!literal) return rejected(compile_error(host, kExpectedLabel, std::nullopt));
  std::optional<std::string> label = label_of(host, *literal);
  if (!label) return rejected(compile_error(host, kExpectedLabel, literal));

  const std::optional<host::TokenTree> extra = cursor.next();
  if (extra) return rejected(compile_error(host, kUnexpectedToken, extra));

  return {Args{std::move(label)}};
}

host::TokenStream compile_error(host::Host& host, std::string_view message,
                                std::optional<host::TokenTree> anchor) {
  const host::Span span = anchor ? host.span(*anchor) : host.call_site();

  const host::TokenTree name = host.new_ident("compile_error", span);
  const host::TokenTree bang = host.new_punct(U'!', host::Spacing::Alone);
  host.set_span(bang, span);
  const host::TokenTree text = host.new_string_literal(message);
  host.set_span(text, span);
  const host::TokenTree body = host.new_group(host::Delimiter::Brace, host.new_stream(&text, 1));
  host.set_span(body, span);

  const host::TokenTree trees[] = {name, bang, body};
  return host.new_stream(trees, 3);
}

}  // namespace quillmark

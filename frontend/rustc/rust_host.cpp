/*
 * Turns each token operation of the front end into one call through the C function table, passing
 * the table's context back and unwrapping handles to bare 32-bit ids. Out parameters start at
 * zero, the status goes through check, and only then are the results read and wrapped as handles
 * again. A failed status becomes a HostFailure that unwinds to the entry, so no caller gets a
 * half-filled result. Text that comes back is copied into a std::string before another callback
 * can run.
 */
#include "rustc/rust_host.hpp"

#include <vector>

namespace quillmark::rustc {
namespace {

void check(qm_status status) {
  if (status != QM_STATUS_OK) throw HostFailure{};
}

// The empty case does not touch ptr, which may still be the nullptr that the callers start with.
std::string copy(const qm_str& text) {
  return text.len == 0 ? std::string() : std::string(text.ptr, text.len);
}

}  // namespace

host::TokenIter RustHost::into_iter(host::TokenStream stream) {
  std::uint32_t iter = 0;
  check(table_.into_iter(table_.ctx, stream.id, &iter));
  return host::TokenIter{iter};
}

std::optional<host::TokenTree> RustHost::next(host::TokenIter iter) {
  std::uint8_t has = 0;
  std::uint32_t tree = 0;
  check(table_.next(table_.ctx, iter.id, &has, &tree));
  // The end of the stream is a normal answer with an OK status, kept apart from a failure, and
  // tree holds nothing to use then.
  if (has == 0) return std::nullopt;
  return host::TokenTree{tree};
}

host::TokenKind RustHost::kind(host::TokenTree tree) {
  std::uint8_t kind = 0;
  check(table_.kind(table_.ctx, tree.id, &kind));
  switch (kind) {
    case QM_KIND_GROUP:
      return host::TokenKind::Group;
    case QM_KIND_IDENT:
      return host::TokenKind::Ident;
    case QM_KIND_PUNCT:
      return host::TokenKind::Punct;
    case QM_KIND_LITERAL:
      return host::TokenKind::Literal;
    default:
      // A code outside the four known kinds ends the expansion in the same way as a failed
      // callback.
      throw HostFailure{};
  }
}

std::string RustHost::ident_text(host::TokenTree tree) {
  qm_str text{nullptr, 0};
  check(table_.ident_text(table_.ctx, tree.id, &text));
  return copy(text);
}

char32_t RustHost::punct_char(host::TokenTree tree) {
  std::uint32_t ch = 0;
  check(table_.punct_char(table_.ctx, tree.id, &ch));
  return static_cast<char32_t>(ch);
}

std::string RustHost::literal_text(host::TokenTree tree) {
  qm_str text{nullptr, 0};
  check(table_.literal_text(table_.ctx, tree.id, &text));
  return copy(text);
}

host::Span RustHost::span(host::TokenTree tree) {
  std::uint32_t span = 0;
  check(table_.span(table_.ctx, tree.id, &span));
  return host::Span{span};
}

host::Span RustHost::call_site() {
  std::uint32_t span = 0;
  check(table_.call_site(table_.ctx, &span));
  return host::Span{span};
}

host::TokenTree RustHost::new_ident(std::string_view text, host::Span span) {
  std::uint32_t tree = 0;
  check(table_.new_ident(table_.ctx, text.data(), text.size(), span.id, &tree));
  return host::TokenTree{tree};
}

host::TokenTree RustHost::new_punct(char32_t ch, host::Spacing spacing) {
  const std::uint8_t code = spacing == host::Spacing::Joint ? QM_SPACING_JOINT : QM_SPACING_ALONE;
  std::uint32_t tree = 0;
  check(table_.new_punct(table_.ctx, static_cast<std::uint32_t>(ch), code, &tree));
  return host::TokenTree{tree};
}

host::TokenTree RustHost::new_string_literal(std::string_view text) {
  std::uint32_t tree = 0;
  check(table_.new_string_literal(table_.ctx, text.data(), text.size(), &tree));
  return host::TokenTree{tree};
}

host::TokenTree RustHost::new_group(host::Delimiter delimiter, host::TokenStream stream) {
  // The codes are chosen by name rather than by a cast, so reordering the enumerators cannot
  // change what Rust receives.
  std::uint8_t code = QM_DELIMITER_NONE;
  switch (delimiter) {
    case host::Delimiter::Parenthesis:
      code = QM_DELIMITER_PARENTHESIS;
      break;
    case host::Delimiter::Brace:
      code = QM_DELIMITER_BRACE;
      break;
    case host::Delimiter::Bracket:
      code = QM_DELIMITER_BRACKET;
      break;
    case host::Delimiter::None:
      code = QM_DELIMITER_NONE;
      break;
  }
  std::uint32_t tree = 0;
  check(table_.new_group(table_.ctx, code, stream.id, &tree));
  return host::TokenTree{tree};
}

void RustHost::set_span(host::TokenTree tree, host::Span span) {
  check(table_.set_span(table_.ctx, tree.id, span.id));
}

host::TokenStream RustHost::new_stream(const host::TokenTree* trees, std::size_t count) {
  // The C signature takes bare ids, so the handles are unpacked first. For a count of 0, data()
  // may be null and only the length tells the callee that there is nothing to read.
  std::vector<std::uint32_t> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) ids.push_back(trees[i].id);
  std::uint32_t stream = 0;
  check(table_.new_stream(table_.ctx, ids.data(), ids.size(), &stream));
  return host::TokenStream{stream};
}

Result<host::TokenStream> RustHost::parse(std::string_view source) {
  std::uint8_t ok = 0;
  std::uint32_t stream = 0;
  qm_str error{nullptr, 0};
  check(table_.parse(table_.ctx, source.data(), source.size(), &ok, &stream, &error));
  // Two failures are kept apart: a broken callback has already thrown in check, while text that
  // does not lex is an ordinary failed result with Rust's description.
  if (ok == 0) return fail(copy(error));
  return host::TokenStream{stream};
}

}  // namespace quillmark::rustc

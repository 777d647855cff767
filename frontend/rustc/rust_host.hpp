// host::Host over the function table that the Rust adapter fills: every token
// operation is one call into Rust.
#pragma once

#include "host.hpp"
#include "rustc/host_abi.h"

namespace quillmark::rustc {

/// Thrown when a callback reports that it failed (the Rust side keeps the
/// cause). Caught by the entry in entry.cpp; never leaves this folder. Not a
/// std::exception, so no handler meant for C++ errors takes it by mistake.
struct HostFailure {};

class RustHost final : public host::Host {
 public:
  explicit RustHost(const qm_host& table) : table_(table) {}

  host::TokenIter into_iter(host::TokenStream stream) override;
  std::optional<host::TokenTree> next(host::TokenIter iter) override;
  host::TokenKind kind(host::TokenTree tree) override;
  std::string ident_text(host::TokenTree tree) override;
  char32_t punct_char(host::TokenTree tree) override;
  std::string literal_text(host::TokenTree tree) override;
  host::Span span(host::TokenTree tree) override;
  host::Span call_site() override;

  host::TokenTree new_ident(std::string_view text, host::Span span) override;
  host::TokenTree new_punct(char32_t ch, host::Spacing spacing) override;
  host::TokenTree new_string_literal(std::string_view text) override;
  host::TokenTree new_group(host::Delimiter delimiter, host::TokenStream stream) override;
  void set_span(host::TokenTree tree, host::Span span) override;
  host::TokenStream new_stream(const host::TokenTree* trees, std::size_t count) override;
  Result<host::TokenStream> parse(std::string_view source) override;

 private:
  const qm_host& table_;
};

}  // namespace quillmark::rustc

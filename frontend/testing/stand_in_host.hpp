// A host that keeps tokens in memory, for tests and fuzzing: tokens come
// from text that the test writes, and come back out as text with the place
// each one points at, so that a test can state what the user would see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"

namespace quillmark::stand_in {

class StandInHost : public host::Host {
 public:
  StandInHost();

  /// Lexes text as a test writes macro arguments. Each token's span points
  /// at its place in that text; a group's span covers it from its opening to
  /// its closing delimiter. The failure says what could not be lexed.
  Result<host::TokenStream> lex(std::string_view source);

  /// `lex` for text the test knows to be well formed; throws
  /// std::invalid_argument otherwise.
  host::TokenStream tokens(std::string_view source);

  /// The stream as source text, e.g. `compile_error!{"expected `=`"}`: a
  /// space only between two words (identifiers, literals) and after a
  /// punctuation mark with Spacing::Alone that another one follows.
  std::string render(host::TokenStream stream) const;

  /// Where every token of the stream points, groups and their contents
  /// included: "call site", a caret line under the token in the lexed text
  /// (e.g. "              ^" for the 15th character; "line 2: " before it
  /// on a later line), or "mixed spans" when they do not all agree.
  std::string anchor(host::TokenStream stream) const;
  std::string describe(host::Span span) const;

  /// The top-level trees of a stream, in order.
  std::vector<host::TokenTree> trees(host::TokenStream stream) const;
  /// The stream inside a group.
  host::TokenStream contents(host::TokenTree group) const;

  // host::Host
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
  /// Lexes like `lex`, with every token at the call site as the compiler
  /// does it; a failure renders as `LexError`.
  Result<host::TokenStream> parse(std::string_view source) override;

 private:
  struct SpanData {
    std::uint32_t source;  ///< index into sources_; unused for the call site
    std::size_t offset;
    std::size_t length;
  };
  struct TreeData {
    host::TokenKind kind;
    std::string text;  ///< Ident and Literal
    char32_t punct;
    host::Spacing spacing;
    host::Delimiter delimiter;
    std::uint32_t stream;  ///< Group
    std::uint32_t span;
  };
  struct IterData {
    std::uint32_t stream;
    std::size_t index;
  };

  static constexpr std::uint32_t kCallSite = 0;

  Result<host::TokenStream> build(std::string_view source, bool positioned);
  const TreeData& tree_data(host::TokenTree tree, host::TokenKind expected) const;
  host::TokenTree add_tree(TreeData data);

  std::vector<std::string> sources_;
  std::vector<SpanData> spans_;
  std::vector<TreeData> trees_;
  std::vector<std::vector<std::uint32_t>> streams_;
  std::vector<IterData> iters_;
};

}  // namespace quillmark::stand_in

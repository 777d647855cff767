/*
 * Serves the front end's token operations from arenas in memory, with no compiler behind them. A
 * handle is an index into one of these arenas, and entries are only added, so an issued handle
 * stays valid. Source text goes through build, which turns flat lexemes into trees and streams.
 * The macro's reads and the new_ methods then work on the same arenas, and render, anchor and
 * describe turn the outcome back into text and carets for comparison. Tokens that do not come from
 * positioned text carry the call site's span until set_span or new_ident gives them another.
 */
#include "testing/stand_in_host.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "testing/lexer.hpp"
#include "utf8.hpp"

namespace quillmark::stand_in {

namespace {

// The cast keeps the low 32 bits, so handles are distinct only while an arena holds no more than
// 2^32 entries.
std::uint32_t to_id(std::size_t index) {
  return static_cast<std::uint32_t>(index);
}

// A group without delimiters gives '\0', which render takes as nothing to print.
char opening_char(host::Delimiter delimiter) {
  switch (delimiter) {
    case host::Delimiter::Parenthesis:
      return '(';
    case host::Delimiter::Brace:
      return '{';
    case host::Delimiter::Bracket:
      return '[';
    case host::Delimiter::None:
      break;
  }
  return '\0';
}

char closing_char(host::Delimiter delimiter) {
  switch (delimiter) {
    case host::Delimiter::Parenthesis:
      return ')';
    case host::Delimiter::Brace:
      return '}';
    case host::Delimiter::Bracket:
      return ']';
    case host::Delimiter::None:
      break;
  }
  return '\0';
}

/// A plain string literal for the text, escaped as the compiler's
/// Literal::string does it for the characters that must be escaped.
std::string string_literal_for(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Step step = decode_utf8(text, pos);
    // Malformed bytes become U+FFFD, so the literal that comes out holds a real character in their
    // place.
    const char32_t c = step.valid ? step.scalar : U'\uFFFD';
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buffer[16];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
          out += buffer;
        } else if (step.valid) {
          out.append(text.substr(pos, step.length));
        } else {
          append_utf8(out, c);
        }
    }
    pos += step.length;
  }
  out += '"';
  return out;
}

/// Throws when a handle names nothing this host issued.
template <class Arena>
void check(const Arena& arena, std::uint32_t id) {
  if (id >= arena.size()) throw std::out_of_range("unknown handle");
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Continuation bytes have the form 10xxxxxx, so counting the others counts characters: é is
    // 0xC3 0xA9 and adds 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

StandInHost::StandInHost() {
  // The call site takes the first slot, so check accepts its handle and no token from text can be
  // given the same id.
  spans_.push_back(SpanData{0, 0, 0});  // kCallSite
}

Result<host::TokenStream> StandInHost::lex(std::string_view source) {
  return build(source, true);
}

host::TokenStream StandInHost::tokens(std::string_view source) {
  Result<host::TokenStream> stream = lex(source);
  if (!stream)
    throw std::invalid_argument("cannot lex `" + std::string(source) + "`: " + stream.error());
  return stream.value();
}

Result<host::TokenStream> StandInHost::parse(std::string_view source) {
  Result<host::TokenStream> stream = build(source, false);
  // The lexer's detailed message is replaced by a fixed one here; lex passes it on.
  if (!stream) return fail("LexError");
  return stream;
}

Result<host::TokenStream> StandInHost::build(std::string_view source, bool positioned) {
  // Lexing finishes before any arena is touched, so text that fails leaves the host as it was.
  Result<std::vector<Lexeme>> lexemes = stand_in::lex(source);
  if (!lexemes) return fail(lexemes.error());
  // Taken before the push so that it names the new entry. Without positions the text is not stored
  // and the id goes unused.
  const std::uint32_t source_id = to_id(sources_.size());
  if (positioned) sources_.emplace_back(source);

  // One list of trees per open group, the outermost at the bottom; the
  // lexemes are flat, so no recursion is needed however deep groups nest.
  struct Open {
    std::vector<std::uint32_t> trees;
    host::Delimiter delimiter;
    std::uint32_t span;
  };
  std::vector<Open> open;
  // The bottom entry collects the top-level trees. No Close pops it, because lex returns only
  // balanced lexemes.
  open.push_back(Open{{}, host::Delimiter::None, kCallSite});
  for (const Lexeme& lexeme : lexemes.value()) {
    std::uint32_t span = kCallSite;
    if (positioned) {
      span = to_id(spans_.size());
      spans_.push_back(SpanData{source_id, lexeme.offset, lexeme.length});
    }
    TreeData data{host::TokenKind::Ident, lexeme.text, 0,   host::Spacing::Alone,
                  host::Delimiter::None,  0,           span};
    switch (lexeme.kind) {
      case Lexeme::Kind::Open:
        // No tree is added yet: a group needs the id of its finished stream, which exists only at
        // its Close.
        open.push_back(Open{{}, lexeme.delimiter, span});
        continue;
      case Lexeme::Kind::Close: {
        // The entry is moved out before pop_back destroys it. Its trees become a stream first, so
        // that the group tree can refer to that stream by id.
        Open group = std::move(open.back());
        open.pop_back();
        streams_.push_back(std::move(group.trees));
        data.kind = host::TokenKind::Group;
        data.delimiter = group.delimiter;
        data.stream = to_id(streams_.size() - 1);
        // The span of the Open lexeme covers the whole group, while the one just made for this
        // Close covers a single byte.
        data.span = group.span;
        break;
      }
      case Lexeme::Kind::Ident:
        break;
      case Lexeme::Kind::Punct:
        data.kind = host::TokenKind::Punct;
        data.punct = lexeme.punct;
        data.spacing = lexeme.spacing;
        break;
      case Lexeme::Kind::Literal:
        data.kind = host::TokenKind::Literal;
        break;
    }
    // After a Close the back of the list is the enclosing group, so the finished group lands among
    // its siblings.
    open.back().trees.push_back(add_tree(std::move(data)).id);
  }
  streams_.push_back(std::move(open.back().trees));
  return host::TokenStream{to_id(streams_.size() - 1)};
}

std::string StandInHost::render(host::TokenStream stream) const {
  // What was written last decides on a space. One goes between two words, as in `a b`, and between
  // an Alone punctuation mark and another mark, as in `+ +`; `a+b` and a Joint pair such as `::`
  // stay tight.
  enum class Last { Nothing, Word, AlonePunct, Other };
  struct Frame {
    std::uint32_t stream;
    std::size_t index;
    char closing;
  };
  std::string out;
  Last last = Last::Nothing;
  std::vector<Frame> frames{Frame{stream.id, 0, '\0'}};
  while (!frames.empty()) {
    Frame& frame = frames.back();
    const std::vector<std::uint32_t>& trees = streams_.at(frame.stream);
    if (frame.index == trees.size()) {
      if (frame.closing != '\0') out += frame.closing;
      frames.pop_back();
      last = Last::Other;
      continue;
    }
    // The index moves on before the tree is handled. Pushing a frame for a group may move the
    // vector and invalidate the reference, and the parent must resume after the group.
    const TreeData& tree = trees_.at(trees[frame.index++]);
    switch (tree.kind) {
      case host::TokenKind::Ident:
      case host::TokenKind::Literal:
        if (last == Last::Word) out += ' ';
        out += tree.text;
        last = Last::Word;
        break;
      case host::TokenKind::Punct:
        if (last == Last::AlonePunct) out += ' ';
        append_utf8(out, tree.punct);
        last = tree.spacing == host::Spacing::Alone ? Last::AlonePunct : Last::Other;
        break;
      case host::TokenKind::Group: {
        const char opening = opening_char(tree.delimiter);
        if (opening != '\0') out += opening;
        last = Last::Other;
        frames.push_back(Frame{tree.stream, 0, closing_char(tree.delimiter)});
        break;
      }
    }
  }
  return out;
}

std::string StandInHost::anchor(host::TokenStream stream) const {
  bool any = false;
  std::uint32_t common = kCallSite;
  std::vector<std::uint32_t> pending{stream.id};
  while (!pending.empty()) {
    // Nested streams are visited in no particular order, which is enough because spans are only
    // tested for equality.
    const std::uint32_t current = pending.back();
    pending.pop_back();
    for (std::uint32_t id : streams_.at(current)) {
      const TreeData& tree = trees_.at(id);
      // The first token has nothing to compare with, and any marks that case. Without it, a lone
      // token from positioned text would differ from the initial call site and count as mixed.
      if (any && tree.span != common) return "mixed spans";
      any = true;
      common = tree.span;
      if (tree.kind == host::TokenKind::Group) pending.push_back(tree.stream);
    }
  }
  if (!any) return "no tokens";
  return describe(host::Span{common});
}

std::string StandInHost::describe(host::Span span) const {
  // Handled before the lookup because the call site's entry stands for no text, and sources_ may
  // be empty.
  if (span.id == kCallSite) return "call site";
  const SpanData& data = spans_.at(span.id);
  const std::string_view source = sources_.at(data.source);
  const std::size_t line_break =
      data.offset == 0 ? std::string_view::npos : source.rfind('\n', data.offset - 1);
  const std::size_t column_start = line_break == std::string_view::npos ? 0 : line_break + 1;
  std::size_t line = 1;
  for (std::size_t i = 0; i < column_start; ++i) line += source[i] == '\n' ? 1 : 0;

  std::string_view token = source.substr(data.offset, data.length);
  // Only the first line of a token is marked. With no newline, find gives npos and substr keeps
  // the whole token.
  token = token.substr(0, token.find('\n'));
  std::string out = line > 1 ? "line " + std::to_string(line) + ": " : std::string();
  out.append(count_scalars(source.substr(column_start, data.offset - column_start)), ' ');
  out.append(std::max<std::size_t>(1, count_scalars(token)), '^');
  return out;
}

std::vector<host::TokenTree> StandInHost::trees(host::TokenStream stream) const {
  std::vector<host::TokenTree> out;
  for (std::uint32_t id : streams_.at(stream.id)) out.push_back(host::TokenTree{id});
  return out;
}

host::TokenStream StandInHost::contents(host::TokenTree group) const {
  return host::TokenStream{tree_data(group, host::TokenKind::Group).stream};
}

host::TokenIter StandInHost::into_iter(host::TokenStream stream) {
  check(streams_, stream.id);
  // Each call adds an iterator with a position of its own, so one stream can be read several times
  // independently.
  iters_.push_back(IterData{stream.id, 0});
  return host::TokenIter{to_id(iters_.size() - 1)};
}

std::optional<host::TokenTree> StandInHost::next(host::TokenIter iter) {
  IterData& data = iters_.at(iter.id);
  const std::vector<std::uint32_t>& trees = streams_.at(data.stream);
  // The index does not move at the end, so later calls give nothing again.
  if (data.index >= trees.size()) return std::nullopt;
  return host::TokenTree{trees[data.index++]};
}

host::TokenKind StandInHost::kind(host::TokenTree tree) {
  return trees_.at(tree.id).kind;
}

std::string StandInHost::ident_text(host::TokenTree tree) {
  return tree_data(tree, host::TokenKind::Ident).text;
}

char32_t StandInHost::punct_char(host::TokenTree tree) {
  return tree_data(tree, host::TokenKind::Punct).punct;
}

std::string StandInHost::literal_text(host::TokenTree tree) {
  return tree_data(tree, host::TokenKind::Literal).text;
}

host::Span StandInHost::span(host::TokenTree tree) {
  return host::Span{trees_.at(tree.id).span};
}

host::Span StandInHost::call_site() {
  return host::Span{kCallSite};
}

host::TokenTree StandInHost::new_ident(std::string_view text, host::Span span) {
  // An unknown span is refused here, where the mistake is made, rather than later when describe
  // looks it up.
  check(spans_, span.id);
  return add_tree(TreeData{host::TokenKind::Ident, std::string(text), 0, host::Spacing::Alone,
                           host::Delimiter::None, 0, span.id});
}

host::TokenTree StandInHost::new_punct(char32_t ch, host::Spacing spacing) {
  return add_tree(TreeData{host::TokenKind::Punct, std::string(), ch, spacing,
                           host::Delimiter::None, 0, kCallSite});
}

host::TokenTree StandInHost::new_string_literal(std::string_view text) {
  return add_tree(TreeData{host::TokenKind::Literal, string_literal_for(text), 0,
                           host::Spacing::Alone, host::Delimiter::None, 0, kCallSite});
}

host::TokenTree StandInHost::new_group(host::Delimiter delimiter, host::TokenStream stream) {
  check(streams_, stream.id);
  return add_tree(TreeData{host::TokenKind::Group, std::string(), 0, host::Spacing::Alone,
                           delimiter, stream.id, kCallSite});
}

void StandInHost::set_span(host::TokenTree tree, host::Span span) {
  check(spans_, span.id);
  // The tree changes in place. Streams hold ids and not copies, so each stream that contains this
  // tree shows the new span.
  trees_.at(tree.id).span = span.id;
}

host::TokenStream StandInHost::new_stream(const host::TokenTree* trees, std::size_t count) {
  std::vector<std::uint32_t> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Each handle is checked before the stream is stored, so a bad one throws and leaves no
    // partial stream behind.
    check(trees_, trees[i].id);
    ids.push_back(trees[i].id);
  }
  streams_.push_back(std::move(ids));
  return host::TokenStream{to_id(streams_.size() - 1)};
}

const StandInHost::TreeData& StandInHost::tree_data(host::TokenTree tree,
                                                    host::TokenKind expected) const {
  const TreeData& data = trees_.at(tree.id);
  // Reading, say, the text of a Punct throws instead of quietly returning a field that its kind
  // does not use. An unknown id has already thrown from at.
  if (data.kind != expected) throw std::invalid_argument("token of another kind");
  return data;
}

host::TokenTree StandInHost::add_tree(TreeData data) {
  trees_.push_back(std::move(data));
  return host::TokenTree{to_id(trees_.size() - 1)};
}

}  // namespace quillmark::stand_in

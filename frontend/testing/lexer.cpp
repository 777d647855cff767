/*
 * Splits test text into a flat list of lexemes and folds that list into an array of tokens. Lexer
 * moves a cursor, pos_, through the text: run skips white space, token picks a reader from the
 * first bytes, and the reader either moves pos_ past what it read or returns a problem text and
 * leaves pos_ at the start of the token. Groups stay flat, with open_ tracking the unclosed ones.
 * TestTokens lexes its own copy of the text, counts the tokens inside each group, and links each
 * token to its lexeme so that caret can show where it stands.
 */
#include "testing/lexer.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "utf8.hpp"

namespace quillmark::test {

namespace {

// The quote is listed so that punctuation right before a lifetime, as in `&'a`, counts as Joint. A
// quote that starts a token goes to quote_mark instead.
constexpr std::string_view kPunctuation = "=<>!~+-*/%^&|@.,;:#$?'";

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_punctuation(char c) {
  return kPunctuation.find(c) != std::string_view::npos;
}

Lexeme make_lexeme(Lexeme::Kind kind, std::size_t offset, std::size_t length) {
  Lexeme lexeme;
  lexeme.kind = kind;
  lexeme.offset = offset;
  lexeme.length = length;
  return lexeme;
}

class Lexer {
 public:
  explicit Lexer(std::string_view source) : src_(source) {}

  Result<std::vector<Lexeme>> run() {
    // This comes first because the later steps advance by decoded lengths and take a byte of 0x80
    // or above as part of a whole character.
    if (!is_valid_utf8(src_)) return fail("malformed UTF-8");
    while (pos_ < src_.size()) {
      if (std::size_t space = whitespace_at(pos_)) {
        pos_ += space;
        continue;
      }
      std::string problem = token();
      // On failure pos_ has not moved, so the message names the byte where the bad token starts,
      // not where reading stopped.
      if (!problem.empty()) return fail(problem + " at byte " + std::to_string(pos_));
    }
    // The last entry is the innermost open group, so `([` is reported at byte 1.
    if (!open_.empty()) {
      return fail("unclosed delimiter at byte " + std::to_string(out_[open_.back()].offset));
    }
    return std::move(out_);
  }

 private:
  // Past the end this gives '\0', which matches no token character, so lookahead such as at(pos_ +
  // 2) needs no bounds check of its own.
  char at(std::size_t i) const { return i < src_.size() ? src_[i] : '\0'; }

  /// Length of the white space character at `i`, 0 if there is none.
  std::size_t whitespace_at(std::size_t i) const {
    const char c = at(i);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (i >= src_.size() || static_cast<unsigned char>(c) < 0x80) return 0;
    const Utf8Step step = decode_utf8(src_, i);
    switch (step.scalar) {
      case 0x85:
      case 0x200E:
      case 0x200F:
      case 0x2028:
      case 0x2029:
        return step.length;
      default:
        return 0;
    }
  }

  // The position must be the first byte of a character, since a non-ASCII one is decoded to rule
  // out white space.
  bool ident_start_at(std::size_t i) const {
    const char c = at(i);
    if (is_ascii_alpha(c) || c == '_') return true;
    return i < src_.size() && static_cast<unsigned char>(c) >= 0x80 && whitespace_at(i) == 0;
  }
  bool ident_continue_at(std::size_t i) const { return ident_start_at(i) || is_digit(at(i)); }

  std::size_t skip_ident(std::size_t i) const {
    while (ident_continue_at(i)) i += decode_utf8(src_, i).length;
    return i;
  }

  // Offset and length are taken from pos_, so it must still be at the start of the lexeme when
  // this is called; it moves to the end last.
  void push(Lexeme::Kind kind, std::size_t end, std::string text = std::string()) {
    Lexeme lexeme = make_lexeme(kind, pos_, end - pos_);
    lexeme.text = std::move(text);
    out_.push_back(std::move(lexeme));
    pos_ = end;
  }

  void push_literal(std::size_t end) {
    // A suffix is an identifier written right after the literal.
    if (ident_start_at(end)) end = skip_ident(end);
    push(Lexeme::Kind::Literal, end, std::string(src_.substr(pos_, end - pos_)));
  }

  /// Returns an empty text on success, else what is wrong at pos_.
  std::string token() {
    // The order of the tests matters: a slash that opens a comment must not become a Punct, and a
    // quote must reach quote_mark although kPunctuation contains it.
    const char c = at(pos_);
    if (c == '/' && at(pos_ + 1) == '/') return line_comment();
    if (c == '/' && at(pos_ + 1) == '*') return block_comment();
    if (c == '"') return quoted(pos_);
    if (c == '\'') return quote_mark();
    if (is_digit(c)) return number();
    if (c == '(' || c == '[' || c == '{') return open(c);
    if (c == ')' || c == ']' || c == '}') return close(c);
    if (ident_start_at(pos_)) return word();
    if (is_punctuation(c)) {
      Lexeme lexeme = make_lexeme(Lexeme::Kind::Punct, pos_, 1);
      lexeme.punct = static_cast<unsigned char>(c);
      lexeme.spacing = is_punctuation(at(pos_ + 1)) ? Token::Spacing::Joint : Token::Spacing::Alone;
      out_.push_back(std::move(lexeme));
      ++pos_;
      return std::string();
    }
    return "unknown start of token";
  }

  /// An identifier, a raw identifier, or a literal with a prefix (r, b, br, c, cr).
  std::string word() {
    const char c = at(pos_);
    const char next = at(pos_ + 1);
    // Both `r#type` and `r#"x"#` begin with r#, so the character after the hash decides. This test
    // has to come before the one for raw strings, which would reject the identifier as malformed.
    if (c == 'r' && next == '#' && ident_start_at(pos_ + 2)) {
      const std::size_t end = skip_ident(pos_ + 2);
      push(Lexeme::Kind::Ident, end, std::string(src_.substr(pos_, end - pos_)));
      return std::string();
    }
    if (c == 'r' && (next == '"' || next == '#')) return raw(pos_ + 1);
    // Only the scan starts behind the prefix. push_literal cuts the text from pos_, so the prefix
    // stays part of the literal.
    if ((c == 'b' || c == 'c') && next == '"') return quoted(pos_ + 1);
    if (c == 'b' && next == '\'') return char_literal(pos_ + 1);
    if ((c == 'b' || c == 'c') && next == 'r' && (at(pos_ + 2) == '"' || at(pos_ + 2) == '#')) {
      return raw(pos_ + 2);
    }
    const std::size_t end = skip_ident(pos_);
    push(Lexeme::Kind::Ident, end, std::string(src_.substr(pos_, end - pos_)));
    return std::string();
  }

  /// A string whose opening quote is at `quote`.
  std::string quoted(std::size_t quote) {
    // A backslash takes the next byte with it, so an escaped quote does not end the string. Going
    // byte by byte works because the bytes of a longer UTF-8 character are all 0x80 or above and
    // cannot equal a quote or a backslash. A backslash at the very end carries i past the size,
    // hence the >= below.
    std::size_t i = quote + 1;
    while (i < src_.size() && src_[i] != '"') i += src_[i] == '\\' ? 2 : 1;
    if (i >= src_.size()) return "unterminated string literal";
    push_literal(i + 1);
    return std::string();
  }

  /// A raw string whose first `#` or opening quote is at `start`.
  std::string raw(std::size_t start) {
    std::size_t i = start;
    while (at(i) == '#') ++i;
    const std::size_t hashes = i - start;
    if (at(i) != '"') return "malformed raw string";
    // In `r##"a"#b"##` there are two hashes, so the string ends at `"##` and the `"#` inside is
    // content. Backslashes have no meaning here.
    const std::string closing = "\"" + std::string(hashes, '#');
    const std::size_t end = src_.find(closing, i + 1);
    if (end == std::string_view::npos) return "unterminated raw string";
    push_literal(end + closing.size());
    return std::string();
  }

  /// A character literal whose opening quote is at `quote`.
  std::string char_literal(std::size_t quote) {
    // A newline stops the search, so a stray quote is reported instead of swallowing the lines
    // after it. Running off the end fails the same test, as at gives '\0' there.
    std::size_t i = quote + 1;
    while (i < src_.size() && src_[i] != '\'' && src_[i] != '\n') i += src_[i] == '\\' ? 2 : 1;
    if (at(i) != '\'') return "unterminated character literal";
    push_literal(i + 1);
    return std::string();
  }

  /// A character literal, or the quote of a lifetime (`'a` is `'` then `a`).
  std::string quote_mark() {
    const std::size_t next = pos_ + 1;
    if (ident_start_at(next)) {
      // In `'a'` a quote follows the one character, so it is a character literal. In `'ab` it does
      // not, so only the quote is pushed, and the next round of run reads `ab` as an Ident.
      const std::size_t after = next + decode_utf8(src_, next).length;
      if (at(after) != '\'') {
        Lexeme lexeme = make_lexeme(Lexeme::Kind::Punct, pos_, 1);
        lexeme.punct = U'\'';
        lexeme.spacing = Token::Spacing::Joint;
        out_.push_back(std::move(lexeme));
        ++pos_;
        return std::string();
      }
    }
    return char_literal(pos_);
  }

  std::string number() {
    std::size_t i = pos_;
    const char base = at(i + 1);
    if (at(i) == '0' && (base == 'x' || base == 'o' || base == 'b')) {
      // The digits and the suffix alike are read as identifier characters.
      i = skip_ident(i + 2);
    } else {
      while (is_digit(at(i)) || at(i) == '_') ++i;
      // `1.5` and `1.` are floats; `1..2`, `1.max(2)` and `1.0.x` are not read on.
      if (at(i) == '.' && at(i + 1) != '.' && !ident_start_at(i + 1)) {
        ++i;
        while (is_digit(at(i)) || at(i) == '_') ++i;
      }
      // With i on the e, sign is the byte after it. `1e5` and `2.0E-3` have an exponent, and
      // skipping two bytes passes the e and its sign or first digit. In `1em` the e is left for
      // push_literal, which takes `em` as a suffix.
      const char sign = at(i + 1);
      if ((at(i) == 'e' || at(i) == 'E') &&
          (is_digit(sign) || sign == '_' ||
           ((sign == '+' || sign == '-') && is_digit(at(i + 2))))) {
        i += 2;
        while (is_digit(at(i)) || at(i) == '_') ++i;
      }
    }
    push_literal(i);
    return std::string();
  }

  std::string open(char c) {
    Lexeme lexeme = make_lexeme(Lexeme::Kind::Open, pos_, 1);
    lexeme.delimiter = c == '('   ? Token::Delimiter::Parenthesis
                       : c == '[' ? Token::Delimiter::Bracket
                                  : Token::Delimiter::Brace;
    // The index is taken before the push, so it names the lexeme about to be added. An index stays
    // valid when out_ grows, where a pointer would not.
    open_.push_back(out_.size());
    out_.push_back(std::move(lexeme));
    ++pos_;
    return std::string();
  }

  std::string close(char c) {
    const Token::Delimiter delimiter = c == ')'   ? Token::Delimiter::Parenthesis
                                       : c == ']' ? Token::Delimiter::Bracket
                                                  : Token::Delimiter::Brace;
    if (open_.empty()) return "unexpected closing delimiter";
    Lexeme& opening = out_[open_.back()];
    if (opening.delimiter != delimiter) return "mismatched closing delimiter";
    // The opening lexeme is widened to the whole group: in `(ab)` the closing delimiter is at byte
    // 3, so the length becomes 3 + 1 - 0 = 4. This must happen before the push below, which may
    // move out_ and leave the reference dangling.
    opening.length = pos_ + 1 - opening.offset;
    open_.pop_back();
    Lexeme lexeme = make_lexeme(Lexeme::Kind::Close, pos_, 1);
    lexeme.delimiter = delimiter;
    out_.push_back(std::move(lexeme));
    ++pos_;
    return std::string();
  }

  std::string line_comment() {
    const std::size_t end = src_.find('\n', pos_);
    // The newline is left for run to skip as white space.
    pos_ = end == std::string_view::npos ? src_.size() : end;
    return std::string();
  }

  std::string block_comment() {
    std::size_t depth = 1;
    std::size_t i = pos_ + 2;
    while (depth > 0) {
      // A closing mark needs two bytes, so with fewer left the comment cannot end.
      if (i + 1 >= src_.size()) return "unterminated block comment";
      if (src_[i] == '/' && src_[i + 1] == '*') {
        ++depth;
        i += 2;
      } else if (src_[i] == '*' && src_[i + 1] == '/') {
        --depth;
        i += 2;
      } else {
        ++i;
      }
    }
    pos_ = i;
    return std::string();
  }

  std::string_view src_;
  std::size_t pos_ = 0;
  std::vector<Lexeme> out_;
  std::vector<std::size_t> open_;  ///< indices of the Open lexemes not yet closed
};

}  // namespace

Result<std::vector<Lexeme>> lex(std::string_view source) {
  return Lexer(source).run();
}

TestTokens::TestTokens(std::string_view source) : source_(source) {
  // Lexing the member rather than the argument keeps the offsets tied to the text that caret reads
  // later.
  Result<std::vector<Lexeme>> lexed = lex(source_);
  if (!lexed) throw std::invalid_argument(lexed.error());
  lexemes_ = std::move(lexed).value();
  std::vector<std::size_t> open;  // the groups not yet closed, as indices into tokens_
  for (const Lexeme& lexeme : lexemes_) {
    if (lexeme.kind == Lexeme::Kind::Close) {
      // What was pushed after the group's own token lies inside it, nested tokens included. For
      // `(a b)` the group is at index 0 and the size is 3 at the close, giving 3 - 0 - 1 = 2. The
      // list is not empty here because lex accepts only balanced delimiters.
      tokens_[open.back()].group_len = tokens_.size() - open.back() - 1;
      open.pop_back();
      continue;
    }
    Token token;
    switch (lexeme.kind) {
      case Lexeme::Kind::Ident:
        token.kind = Token::Kind::Ident;
        break;
      case Lexeme::Kind::Punct:
        token.kind = Token::Kind::Punct;
        break;
      case Lexeme::Kind::Literal:
        token.kind = Token::Kind::Literal;
        break;
      // Only Open gets here, as Close was handled above. The index is noted before the token is
      // pushed, and group_len is filled in at the close.
      default:
        token.kind = Token::Kind::Group;
        open.push_back(tokens_.size());
        break;
    }
    token.text = lexeme.text;
    token.punct = lexeme.punct;
    token.spacing = lexeme.spacing;
    token.delimiter = lexeme.delimiter;
    tokens_.push_back(token);
    // The pointer stays good because lexemes_ does not change after this loop starts. A memberwise
    // copy of the object would point into the other object's list.
    places_.push_back(&lexeme);
  }
}

std::string TestTokens::caret(std::optional<std::size_t> token) const {
  if (!token) return "call site";
  // An index past the last token makes at throw std::out_of_range.
  const Lexeme& lexeme = *places_.at(*token);
  std::size_t line_start = 0;
  int line = 1;
  for (std::size_t i = 0; i < lexeme.offset; ++i) {
    if (source_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  std::string out = line > 1 ? "line " + std::to_string(line) + ": " : "";
  // One column a character, as rustc counts them; a token over several
  // lines is marked on its first.
  const auto columns = [&](std::size_t from, std::size_t to) {
    std::size_t count = 0;
    for (std::size_t i = from; i < to && source_[i] != '\n'; i += decode_utf8(source_, i).length) {
      ++count;
    }
    return count;
  };
  out += std::string(columns(line_start, lexeme.offset), ' ');
  out += std::string(
      std::max<std::size_t>(1, columns(lexeme.offset, lexeme.offset + lexeme.length)), '^');
  return out;
}

}  // namespace quillmark::test

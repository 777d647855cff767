// The C entry of bridge.h: the token array in, the driver run, its expansion
// handed to Rust. No exception leaves these functions.
#include "bridge.h"

#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "driver.hpp"
#include "tokens.hpp"

namespace {

using quillmark::Expansion;
using quillmark::Token;

// The layout that src/bridge.rs declares, in units of a pointer.
constexpr std::size_t kP = sizeof(void*);
// Three pointer-sized fields, then 4 bytes of punct, three one-byte codes and one byte of padding:
// 3 * 8 + 8 = 32 with 8-byte pointers.
static_assert(sizeof(qm_token) == 3 * kP + 8, "qm_token size");
static_assert(offsetof(qm_token, text) == 0 && offsetof(qm_token, text_len) == kP &&
                  offsetof(qm_token, group_len) == 2 * kP && offsetof(qm_token, punct) == 3 * kP &&
                  offsetof(qm_token, kind) == 3 * kP + 4 &&
                  offsetof(qm_token, spacing) == 3 * kP + 5 &&
                  offsetof(qm_token, delimiter) == 3 * kP + 6,
              "qm_token offsets");
static_assert(sizeof(qm_expansion) == 4 * kP, "qm_expansion size");
static_assert(offsetof(qm_expansion, text) == 0 && offsetof(qm_expansion, text_len) == kP &&
                  offsetof(qm_expansion, anchor) == 2 * kP &&
                  offsetof(qm_expansion, kind) == 3 * kP,
              "qm_expansion offsets");

static_assert(static_cast<int>(Token::Kind::Group) == QM_KIND_GROUP &&
                  static_cast<int>(Token::Kind::Ident) == QM_KIND_IDENT &&
                  static_cast<int>(Token::Kind::Punct) == QM_KIND_PUNCT &&
                  static_cast<int>(Token::Kind::Literal) == QM_KIND_LITERAL,
              "token kinds");
static_assert(static_cast<int>(Token::Delimiter::Parenthesis) == QM_DELIMITER_PARENTHESIS &&
                  static_cast<int>(Token::Delimiter::Brace) == QM_DELIMITER_BRACE &&
                  static_cast<int>(Token::Delimiter::Bracket) == QM_DELIMITER_BRACKET &&
                  static_cast<int>(Token::Delimiter::None) == QM_DELIMITER_NONE,
              "delimiters");
static_assert(static_cast<int>(Token::Spacing::Alone) == QM_SPACING_ALONE &&
                  static_cast<int>(Token::Spacing::Joint) == QM_SPACING_JOINT,
              "spacings");
static_assert(static_cast<int>(Expansion::Kind::Literal) == QM_EXPANSION_LITERAL &&
                  static_cast<int>(Expansion::Kind::ArgumentError) == QM_EXPANSION_ARGUMENT_ERROR &&
                  static_cast<int>(Expansion::Kind::Error) == QM_EXPANSION_ERROR,
              "expansion kinds");

/// A result as C++ allocates it: the C view, and the text it points into.
struct OwnedExpansion : qm_expansion {
  explicit OwnedExpansion(Expansion expansion)
      : qm_expansion{}, storage(std::move(expansion.text)) {
    // Taken from `storage` after the move, not from the argument: a short string may live inside
    // the string object itself, so moving it can change its address.
    text = storage.data();
    text_len = storage.size();
    anchor = expansion.anchor ? *expansion.anchor : QM_CALL_SITE;
    kind = static_cast<std::uint32_t>(expansion.kind);
  }
  // `text` points in here, so the object has to stay where it was built; a copy would still point
  // into the original.
  std::string storage;
};

// When not even the message of a failure can be allocated.
constexpr char kOutOfMemory[] = "quillmark: internal error: out of memory";
constexpr qm_expansion kOutOfMemoryExpansion = {kOutOfMemory, sizeof kOutOfMemory - 1, QM_CALL_SITE,
                                                QM_EXPANSION_ERROR};

// Copies entry by entry without dropping or reordering, so an index into the result is also an
// index into Rust's array and an anchor needs no translation. The kind, spacing and delimiter
// codes are cast unchecked and must be among those bridge.h defines.
quillmark::Tokens to_tokens(const qm_token* tokens, std::size_t count) {
  quillmark::Tokens input;
  input.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const qm_token& t = tokens[i];
    Token token;
    token.kind = static_cast<Token::Kind>(t.kind);
    // With a length of 0 the given pointer is not used, so an empty text may come with a pointer
    // that refers to nothing.
    token.text = std::string_view(t.text_len == 0 ? "" : t.text, t.text_len);
    token.punct = static_cast<char32_t>(t.punct);
    token.spacing = static_cast<Token::Spacing>(t.spacing);
    token.delimiter = static_cast<Token::Delimiter>(t.delimiter);
    token.group_len = t.group_len;
    input.push_back(token);
  }
  return input;
}

// An exception out of the driver is a fault of the macro (memory exhausted,
// a broken invariant), not of the user's crate: its compile error says so.
const qm_expansion* internal_error(const char* what) noexcept {
  try {
    std::string message = "quillmark: internal error: ";
    message += what;
    return new OwnedExpansion(Expansion{Expansion::Kind::Error, std::move(message), {}});
  } catch (...) {
    return &kOutOfMemoryExpansion;
  }
}

}  // namespace

extern "C" const qm_expansion* quillmark_expand(const qm_token* tokens,
                                                std::size_t count) noexcept {
  try {
    // The token conversion stands inside the try as well, since its reserve can throw.
    return new OwnedExpansion(quillmark::quillmark(to_tokens(tokens, count)));
  } catch (const std::exception& error) {
    return internal_error(error.what());
  } catch (...) {
    return internal_error("unknown exception");
  }
}

extern "C" void quillmark_expansion_free(const qm_expansion* expansion) noexcept {
  // The fallback result did not come from new, so it is told apart by its address and must not
  // reach delete.
  if (expansion == &kOutOfMemoryExpansion) return;
  // qm_expansion has no virtual destructor, so the cast back to the allocated type is what
  // releases the string too. A null pointer stays null in the cast, and delete ignores it.
  delete static_cast<const OwnedExpansion*>(expansion);
}

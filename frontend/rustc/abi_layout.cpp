// The host table's layout, checked where the C++ compiler can check it and
// reported to the Rust side's tests for what only they can compare.
#include <cstddef>
#include <cstdint>

#include "host.hpp"
#include "rustc/host_abi.h"

namespace {

using quillmark::host::Delimiter;
using quillmark::host::Spacing;
using quillmark::host::TokenKind;

// Every field of the table is one pointer, in declaration order.
constexpr std::size_t kPointer = sizeof(void*);
// The length sits one pointer in, with no padding after it: 16 bytes in all when pointers have 8.
static_assert(sizeof(qm_str) == 2 * kPointer && offsetof(qm_str, len) == kPointer);
// The context takes slot 0, so the entries after it start at slot 1. Adding, removing or swapping
// a field shifts others and breaks one of these checks, before a call could go through the wrong
// slot.
static_assert(offsetof(qm_host, ctx) == 0);
static_assert(offsetof(qm_host, into_iter) == 1 * kPointer);
static_assert(offsetof(qm_host, next) == 2 * kPointer);
static_assert(offsetof(qm_host, kind) == 3 * kPointer);
static_assert(offsetof(qm_host, ident_text) == 4 * kPointer);
static_assert(offsetof(qm_host, punct_char) == 5 * kPointer);
static_assert(offsetof(qm_host, literal_text) == 6 * kPointer);
static_assert(offsetof(qm_host, span) == 7 * kPointer);
static_assert(offsetof(qm_host, call_site) == 8 * kPointer);
static_assert(offsetof(qm_host, new_ident) == 9 * kPointer);
static_assert(offsetof(qm_host, new_punct) == 10 * kPointer);
static_assert(offsetof(qm_host, new_string_literal) == 11 * kPointer);
static_assert(offsetof(qm_host, new_group) == 12 * kPointer);
static_assert(offsetof(qm_host, set_span) == 13 * kPointer);
static_assert(offsetof(qm_host, new_stream) == 14 * kPointer);
static_assert(offsetof(qm_host, parse) == 15 * kPointer);
static_assert(offsetof(qm_host, abandon) == 16 * kPointer);
// `abandon` in slot 16 is the last field, so a field appended after it changes the size and fails
// here, though every offset above still holds. With 8-byte pointers the table takes 136 bytes.
static_assert(sizeof(qm_host) == 17 * kPointer);

// The codes are those of the front end's host interface.
static_assert(static_cast<int>(TokenKind::Group) == QM_KIND_GROUP);
// The enumerators in host.hpp have no explicit values, so their order there sets the numbers:
// Ident comes second and is 1.
static_assert(static_cast<int>(TokenKind::Ident) == QM_KIND_IDENT);
static_assert(static_cast<int>(TokenKind::Punct) == QM_KIND_PUNCT);
static_assert(static_cast<int>(TokenKind::Literal) == QM_KIND_LITERAL);
static_assert(static_cast<int>(Delimiter::Parenthesis) == QM_DELIMITER_PARENTHESIS);
static_assert(static_cast<int>(Delimiter::Brace) == QM_DELIMITER_BRACE);
static_assert(static_cast<int>(Delimiter::Bracket) == QM_DELIMITER_BRACKET);
// None is the last enumerator, not the first, so a code of 0 means parentheses.
static_assert(static_cast<int>(Delimiter::None) == QM_DELIMITER_NONE);
static_assert(static_cast<int>(Spacing::Alone) == QM_SPACING_ALONE);
static_assert(static_cast<int>(Spacing::Joint) == QM_SPACING_JOINT);

}  // namespace

// Writes at most `capacity` numbers to `out` and returns how many there are in full. A result
// above `capacity` therefore means the list was cut short, and a capacity of 0 leaves `out`
// untouched.
extern "C" size_t quillmark_rustc_abi_layout(uint64_t* out, size_t capacity) noexcept {
  // A number is known only by its position, so a reader must go through the same order, and an
  // entry put in the middle shifts those behind it. Offsets are in bytes here, not slots: with
  // 8-byte pointers `into_iter` gives 8. The status and outcome codes have no assertion above and
  // are only reported.
  const std::uint64_t layout[] = {
      sizeof(qm_str),
      offsetof(qm_str, len),
      sizeof(qm_host),
      offsetof(qm_host, into_iter),
      offsetof(qm_host, next),
      offsetof(qm_host, kind),
      offsetof(qm_host, ident_text),
      offsetof(qm_host, punct_char),
      offsetof(qm_host, literal_text),
      offsetof(qm_host, span),
      offsetof(qm_host, call_site),
      offsetof(qm_host, new_ident),
      offsetof(qm_host, new_punct),
      offsetof(qm_host, new_string_literal),
      offsetof(qm_host, new_group),
      offsetof(qm_host, set_span),
      offsetof(qm_host, new_stream),
      offsetof(qm_host, parse),
      offsetof(qm_host, abandon),
      QM_KIND_GROUP,
      QM_KIND_IDENT,
      QM_KIND_PUNCT,
      QM_KIND_LITERAL,
      QM_DELIMITER_PARENTHESIS,
      QM_DELIMITER_BRACE,
      QM_DELIMITER_BRACKET,
      QM_DELIMITER_NONE,
      QM_SPACING_ALONE,
      QM_SPACING_JOINT,
      QM_STATUS_OK,
      QM_STATUS_FAILED,
      QM_OUTCOME_EXPANDED,
      QM_OUTCOME_FAILED,
      QM_OUTCOME_ABANDONED,
      QM_OUTCOME_HOST_FAILED,
  };
  const std::size_t count = sizeof layout / sizeof layout[0];
  // `count` bounds the reads from `layout`, `capacity` the writes to `out`.
  for (std::size_t i = 0; i < count && i < capacity; ++i) out[i] = layout[i];
  return count;
}

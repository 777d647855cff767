/* The one call between the Rust entry (src/bridge.rs) and the C++ macro.
 *
 * Rust hands over the macro's input as a flat array of tokens in source
 * order, each group followed by its contents, and C++ returns one result.
 * Rust turns that result into tokens without deciding anything: a string
 * literal, `compile_error!{"…"}` at a token of the input or at the invocation,
 * or `::core::compile_error!{"…"}` at the invocation.
 *
 * The input is Rust's: its texts stay valid for the length of the call. The
 * result is C++'s: Rust reads it, then hands it back to
 * quillmark_expansion_free. Neither function throws, and nothing calls back
 * into Rust, so nothing unwinds across this boundary.
 *
 * The sizes and offsets below are checked by both compilers (static_assert in
 * bridge.cpp, const assertions and a test in src/bridge.rs), in units of
 * P = sizeof(void*).
 */
#ifndef QUILLMARK_BRIDGE_H
#define QUILLMARK_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QM_NOEXCEPT noexcept
extern "C" {
#else
#define QM_NOEXCEPT
#endif

#define QM_KIND_GROUP 0
#define QM_KIND_IDENT 1
#define QM_KIND_PUNCT 2
#define QM_KIND_LITERAL 3

#define QM_DELIMITER_PARENTHESIS 0
#define QM_DELIMITER_BRACE 1
#define QM_DELIMITER_BRACKET 2
#define QM_DELIMITER_NONE 3

#define QM_SPACING_ALONE 0
#define QM_SPACING_JOINT 1

/* One token tree of the input. Size 3P + 8 (P = 4: 20, P = 8: 32). */
typedef struct qm_token {
  /* An identifier as written (`r#` included) or a literal's source text;
   * empty for the other kinds. Offsets 0 and P. */
  const char* text;
  size_t text_len;
  /* A group: how many entries after it are its contents. Offset 2P. */
  size_t group_len;
  /* A punctuation character. Offset 3P. */
  uint32_t punct;
  /* QM_KIND_*, QM_SPACING_* and QM_DELIMITER_*. Offsets 3P + 4, 5 and 6. */
  uint8_t kind;
  uint8_t spacing;
  uint8_t delimiter;
} qm_token;

/* What the expansion is. */
#define QM_EXPANSION_LITERAL 0        /* text: the value of one string literal */
#define QM_EXPANSION_ARGUMENT_ERROR 1 /* text: the message of `compile_error!{…}` at `anchor` */
#define QM_EXPANSION_ERROR 2          /* text: the message of `::core::compile_error!{…}` */

/* `anchor` when the error points at the invocation (Span::call_site), as
 * every QM_EXPANSION_ERROR does. */
#define QM_CALL_SITE SIZE_MAX

/* The result of one expansion. Size 4P. */
typedef struct qm_expansion {
  const char* text; /* UTF-8, not NUL-terminated. Offset 0. */
  size_t text_len;  /* Offset P. */
  size_t anchor;    /* the index of an input token, or QM_CALL_SITE. Offset 2P. */
  uint32_t kind;    /* QM_EXPANSION_*. Offset 3P. */
} qm_expansion;

/* Expands the macro over its input, `count` tokens at `tokens`. Never returns
 * null. */
const qm_expansion* quillmark_expand(const qm_token* tokens, size_t count) QM_NOEXCEPT;

/* Releases a result of quillmark_expand. */
void quillmark_expansion_free(const qm_expansion* expansion) QM_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* QUILLMARK_BRIDGE_H */

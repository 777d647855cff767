/* The boundary between the Rust adapter (lib.rs) and the C++ front end.
 *
 * Rust owns every token. For one expansion it keeps arenas of token trees,
 * token streams, stream iterators and spans, and hands C++ 32-bit indices into
 * them. C++ asks for every token operation through the function table below;
 * the table's `ctx` is the arena and is passed back on every call.
 *
 * Nothing unwinds across this boundary:
 * - each callback catches a Rust panic, keeps it, and returns QM_STATUS_FAILED;
 *   C++ then stops the expansion and returns QM_OUTCOME_HOST_FAILED, and Rust
 *   resumes the panic it kept;
 * - the entry catches every C++ exception and returns QM_OUTCOME_ABANDONED
 *   with a message.
 *
 * Strings passed from C++ to a callback are (pointer, length) UTF-8 views that
 * Rust copies before returning. Strings a callback returns (qm_str out
 * parameters) point into a buffer of the arena that stays valid until the next
 * callback; C++ copies them at once.
 */
#ifndef QUILLMARK_RUSTC_HOST_ABI_H
#define QUILLMARK_RUSTC_HOST_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QM_NOEXCEPT noexcept
extern "C" {
#else
#define QM_NOEXCEPT
#endif

typedef int32_t qm_status;
#define QM_STATUS_OK 0
#define QM_STATUS_FAILED 1

/* Token kinds, delimiters and spacings: the order of frontend/host.hpp. */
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

/* What the entry produced. */
typedef int32_t qm_outcome;
#define QM_OUTCOME_EXPANDED 0    /* *tokens is the expansion */
#define QM_OUTCOME_FAILED 1      /* *tokens expand to a compile error */
#define QM_OUTCOME_ABANDONED 2   /* the message went to `abandon` */
#define QM_OUTCOME_HOST_FAILED 3 /* a callback failed; Rust holds the cause */

typedef struct qm_str {
  const char* ptr;
  size_t len;
} qm_str;

typedef struct qm_host {
  void* ctx;

  /* Reading the input. */
  qm_status (*into_iter)(void* ctx, uint32_t stream, uint32_t* iter);
  /* *has = 0 at the end of the stream, and on every call after it. */
  qm_status (*next)(void* ctx, uint32_t iter, uint8_t* has, uint32_t* tree);
  qm_status (*kind)(void* ctx, uint32_t tree, uint8_t* kind);
  qm_status (*ident_text)(void* ctx, uint32_t tree, qm_str* text);
  qm_status (*punct_char)(void* ctx, uint32_t tree, uint32_t* ch);
  qm_status (*literal_text)(void* ctx, uint32_t tree, qm_str* text);
  qm_status (*span)(void* ctx, uint32_t tree, uint32_t* span);
  qm_status (*call_site)(void* ctx, uint32_t* span);

  /* Building the output. */
  qm_status (*new_ident)(void* ctx, const char* text, size_t len, uint32_t span, uint32_t* tree);
  qm_status (*new_punct)(void* ctx, uint32_t ch, uint8_t spacing, uint32_t* tree);
  qm_status (*new_string_literal)(void* ctx, const char* text, size_t len, uint32_t* tree);
  qm_status (*new_group)(void* ctx, uint8_t delimiter, uint32_t stream, uint32_t* tree);
  qm_status (*set_span)(void* ctx, uint32_t tree, uint32_t span);
  qm_status (*new_stream)(void* ctx, const uint32_t* trees, size_t count, uint32_t* stream);
  /* Lexes source text. On success *ok = 1 and *stream is set; on a lexing
   * failure *ok = 0 and *error is the failure in debug form. */
  qm_status (*parse)(void* ctx, const char* source, size_t len, uint8_t* ok, uint32_t* stream,
                     qm_str* error);

  /* The message of an abandoned expansion. */
  qm_status (*abandon)(void* ctx, const char* message, size_t len);
} qm_host;

/* The layout of this interface as the C++ compiler sees it, for the Rust
 * side's tests to compare with its own: writes up to `capacity` numbers to
 * `out` and returns how many there are. In order: sizeof(qm_str), the offset
 * of qm_str.len, sizeof(qm_host), the offset of each qm_host field after ctx
 * in declaration order, then the codes QM_KIND_GROUP, QM_KIND_IDENT,
 * QM_KIND_PUNCT, QM_KIND_LITERAL, QM_DELIMITER_PARENTHESIS, QM_DELIMITER_BRACE,
 * QM_DELIMITER_BRACKET, QM_DELIMITER_NONE, QM_SPACING_ALONE, QM_SPACING_JOINT,
 * QM_STATUS_OK, QM_STATUS_FAILED, QM_OUTCOME_EXPANDED, QM_OUTCOME_FAILED,
 * QM_OUTCOME_ABANDONED and QM_OUTCOME_HOST_FAILED. */
size_t quillmark_rustc_abi_layout(uint64_t* out, size_t capacity) QM_NOEXCEPT;

/* Runs one expansion of the macro over the argument stream `args`. Never
 * throws; see qm_outcome for what *tokens holds. */
qm_outcome quillmark_rustc_expand(const qm_host* host, uint32_t args, uint32_t* tokens) QM_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* QUILLMARK_RUSTC_HOST_ABI_H */

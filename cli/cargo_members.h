/* The members of a cargo workspace, handed from the Rust entry of the
 * cargo-built command (src/bin/cargo-quillmark/members.rs) to its C++.
 *
 * The C++ side asks when a run needs them: it calls `list`, which runs
 * `cargo metadata` and returns what it read as plain data, then hands the
 * result back to `release`. Rust owns the result and its texts until then.
 * Neither function throws or panics across the call, and nothing in Rust
 * decides anything about the members.
 *
 * The sizes and offsets below are checked by both compilers (static_assert in
 * cargo_members.cpp, const assertions in members.rs), in units of
 * P = sizeof(void*).
 */
#ifndef QUILLMARK_CARGO_MEMBERS_H
#define QUILLMARK_CARGO_MEMBERS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One member, its texts UTF-8 and not NUL-terminated. Size 8P. */
typedef struct qm_member {
  const char* name; /* Offset 0. */
  size_t name_len;  /* P */
  const char* version;
  size_t version_len; /* 2P, 3P */
  /* The member's Cargo.toml, absolute as cargo gives it. */
  const char* manifest_path;
  size_t manifest_path_len; /* 4P, 5P */
  /* The README cargo names, joined to the member's folder; null for none. */
  const char* readme;
  size_t readme_len; /* 6P, 7P */
} qm_member;

#define QM_MEMBERS_LISTED 0 /* members: the workspace's, in cargo's order */
#define QM_MEMBERS_FAILED 1 /* message: why there is no list */

/* What `list` returns. Size 5P. */
typedef struct qm_members {
  const qm_member* members; /* Offset 0. */
  size_t count;             /* P */
  const char* message;      /* 2P */
  size_t message_len;       /* 3P */
  uint32_t status;          /* QM_MEMBERS_*. 4P */
} qm_members;

/* How the C++ side gets the members. Size 2P. */
typedef struct qm_member_source {
  /* The members of the workspace of the manifest at `manifest_path` (UTF-8,
   * `manifest_path_len` bytes), or, when it is null, of the current folder's.
   * Never returns null. */
  const qm_members* (*list)(const char* manifest_path, size_t manifest_path_len);
  /* Releases a result of `list`. */
  void (*release)(const qm_members* members);
} qm_member_source;

#ifdef __cplusplus
}
#endif

#endif /* QUILLMARK_CARGO_MEMBERS_H */

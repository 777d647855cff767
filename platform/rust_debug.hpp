// Texts quoted the way Rust's `{:?}` renders a string or an OS string, for
// messages that must read exactly like those of a Rust program.
#pragma once

#include <string>
#include <string_view>

namespace quillmark {

/// `bytes` in double quotes as Rust's Debug shows a str or a Unix OsStr:
/// `"`, `\`, tab, CR, LF and NUL escaped with a backslash, the other control
/// characters as `\u{…}`, each byte of a malformed UTF-8 sequence as `\xNN`;
/// the single quote and printable characters stay as they are. Non-ASCII
/// characters other than the C1 controls are kept as written (Rust would also
/// escape a few rarer ones, such as combining marks, with `\u{…}`).
std::string debug_quoted(std::string_view bytes);

/// The same for a Windows OsStr given as WTF-8: an encoded unpaired surrogate
/// reads `\u{d800}` and so on, as Rust shows it.
std::string debug_quoted_wtf8(std::string_view wtf8);

}  // namespace quillmark

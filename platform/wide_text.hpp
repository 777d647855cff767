// Text between UTF-8, which every string of this program is in, and the
// UTF-16 of the Win32 API's wide functions. Windows only.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

/// The text in UTF-16, for a path or an argument of a wide function. Text
/// that is not valid UTF-8 fails with the rendering of the Win32 error
/// (ERROR_NO_UNICODE_TRANSLATION) as Rust's std::io::Error shows it.
Result<std::wstring> widen_utf8(std::string_view text);

/// UTF-16 from Windows in UTF-8, an unpaired surrogate becoming U+FFFD, as
/// Rust turns a program's arguments into strings.
std::string utf8_from_wide(std::wstring_view wide);

}  // namespace quillmark

#endif

/*
 * Converts between UTF-8 and UTF-16 by calling the Win32 function twice, first to measure and then
 * to fill a string of that size. Widening is strict and reports bad input as an error.
 */
#include "wide_text.hpp"

#ifdef _WIN32

#include "io_error.hpp"
#include "windows_api.hpp"

namespace quillmark {

Result<std::wstring> widen_utf8(std::string_view text) {
  std::wstring wide;
  // MultiByteToWideChar treats a zero length as an error, so empty text must return early.
  if (text.empty()) return wide;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) return fail(os_error_debug(static_cast<int>(GetLastError())));
  wide.resize(static_cast<std::size_t>(length));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], length) !=
      length) {
    return fail(os_error_debug(static_cast<int>(GetLastError())));
  }
  return wide;
}

std::string utf8_from_wide(std::wstring_view wide) {
  std::string text;
  if (wide.empty()) return text;
  const int units = static_cast<int>(wide.size());
  // An explicit unit count keeps a terminator out of the measured length.
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &text[0], length, nullptr, nullptr);
  return text;
}

}  // namespace quillmark

#endif

// OS errors in the C++ tests: Rust's debug form as the platform under test
// prints it, and the form in which two of them are compared. Wine's texts
// for Win32 error codes are its own ("File not found." where Windows says
// "The system cannot find the file specified."), so under Wine the message
// of an `Os { .. }` is left out and only its code and kind are compared.
#pragma once

#include <regex>
#include <string>

#ifdef _WIN32
#include "windows_api.hpp"
#endif

namespace quillmark::test {

struct OsError {
  int code;
  const char* kind;
  const char* message;
};

/// `Os { code: .., kind: .., message: ".." }` from the Unix form on Unix and
/// the Windows form on Windows.
inline std::string os_error([[maybe_unused]] OsError unix_form,
                            [[maybe_unused]] OsError windows_form) {
#ifdef _WIN32
  const OsError& e = windows_form;
#else
  const OsError& e = unix_form;
#endif
  return "Os { code: " + std::to_string(e.code) + ", kind: " + e.kind + ", message: \"" +
         e.message + "\" }";
}

/// True when this Windows program runs under Wine.
inline bool under_wine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

/// The text as compared: under Wine, with the messages of OS errors left out.
inline std::string comparable(const std::string& text) {
  if (!under_wine()) return text;
  const std::regex message(R"re((Os \{ code: -?\d+, kind: \w+, message: )"(.*?)" \})re");
  return std::regex_replace(text, message, "$1\"(text not compared under Wine)\" }");
}

}  // namespace quillmark::test

/*
 * Looks up environment variables as raw bytes and turns them into checked UTF-8 text or a worded
 * failure. The lookup goes through the caller's Environment, so env_var reaches the real process
 * only when given process_environment(). Unset and empty stay distinct throughout.
 */
#include "environment.hpp"

#include <cstdlib>
#include <utility>

#include "rust_debug.hpp"
#include "utf8.hpp"

#ifdef _WIN32
#include "windows_api.hpp"
#endif

namespace quillmark {

#ifdef _WIN32

// Windows keeps the environment in UTF-16, which may hold unpaired
// surrogates; GetEnvironmentVariableW reads it as Rust does. Names are ASCII.
std::optional<std::string> process_environment_variable(std::string_view name) {
  const std::wstring wide_name(name.begin(), name.end());
  std::wstring value(256, L'\0');
  for (;;) {
    // An empty value also returns length 0, so a stale error code must not pass for "not found".
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), &value[0], static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return wtf8_from_utf16(std::u16string(value.begin(), value.end()));
    }
    // A 300-unit value returns 301, counting the terminator; the next pass returns 300, which
    // fits. Looping covers a value that grows between calls.
    value.resize(length);  // too small: `length` is the size needed
  }
}

#else

std::optional<std::string> process_environment_variable(std::string_view name) {
  // The copy supplies the terminating NUL that a string_view need not have.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

#endif

Environment process_environment() {
  // The lambda captures nothing, so it converts to the plain function pointer; context stays null.
  return {[](const void*, std::string_view name) { return process_environment_variable(name); }};
}

Result<std::string> env_var(const Environment& environment, std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (!value) return fail(std::string(name) + " is not set");
  if (!is_valid_utf8(*value)) {
#ifdef _WIN32
    const std::string quoted = debug_quoted_wtf8(*value);
#else
    const std::string quoted = debug_quoted(*value);
#endif
    return fail(std::string(name) + " is not valid Unicode (" + quoted + ")");
  }
  return std::move(*value);
}

}  // namespace quillmark

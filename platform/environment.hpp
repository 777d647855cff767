// Reading environment variables, with the lookup passed in so that an
// expansion can be run against any environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quillmark/result.hpp"

namespace quillmark {

/// Looks up one variable: its value as raw bytes (on Windows, the UTF-16
/// value in WTF-8), or nothing when it is unset. `context` is passed to
/// `lookup` as it is, and must outlive the Environment.
struct Environment {
  std::optional<std::string> (*lookup)(const void* context, std::string_view name);
  const void* context = nullptr;

  std::optional<std::string> operator()(std::string_view name) const {
    return lookup(context, name);
  }
};

/// The variable from this process's environment.
std::optional<std::string> process_environment_variable(std::string_view name);

/// This process's environment, as an Environment.
Environment process_environment();

/// The value as Unicode text, as Rust's std::env::var gives it; the failure
/// names the variable and says that it is not set, or that it is not valid
/// Unicode, with the raw value as Rust's OsStr shows it.
Result<std::string> env_var(const Environment& environment, std::string_view name);

}  // namespace quillmark

// A value or a failure message: how every fallible step reports its outcome.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace quillmark {

/// The failure half of a Result: plain text meant for the user.
struct Failure {
  std::string message;
};

/// Holds either a T or a Failure. Expected problems travel as values of this
/// type; nothing in the library throws to report them. Asking a failure for
/// its value is a programming error, caught by an assertion in debug builds.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}                    // NOLINT: implicit by design
  Result(Failure failure) : error_(std::move(failure.message)) {}  // NOLINT: implicit by design

  bool ok() const noexcept { return value_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }

  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T& value() & {
    assert(ok());
    return *value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(*value_);
  }

  const std::string& error() const& { return error_; }
  std::string&& error() && { return std::move(error_); }

 private:
  std::optional<T> value_;
  std::string error_;  // empty unless this is a failure
};

/// Success with nothing to give, or a Failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure)  // NOLINT: implicit by design
      : failed_(true), error_(std::move(failure.message)) {}

  bool ok() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return ok(); }

  const std::string& error() const& { return error_; }
  std::string&& error() && { return std::move(error_); }

 private:
  bool failed_ = false;
  std::string error_;
};

/// Shorthand for building the failure half.
inline Failure fail(std::string message) {
  return Failure{std::move(message)};
}

}  // namespace quillmark

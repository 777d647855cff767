// A value or a failure: how every fallible step reports its outcome.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmark {

/// A place in the text read that a failure points at: its 1-based line, and
/// its 1-based column counted in characters, as rustc and cargo count them.
struct FailurePlace {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string note;  ///< what stands there; empty for the failure's own place
};

/// The failure half of a Result: plain text meant for the user and, where
/// the failure lies in a text that was read, where it lies and what to do.
struct Failure {
  std::string message;               ///< what went wrong
  std::vector<FailurePlace> places;  ///< the failure's own place first; none if it has none
  std::string help;                  ///< what to do about it, or empty
};

namespace detail {

/// A failure kept apart from the value, so that a Result that succeeds costs
/// no more than its value and a flag.
class FailureBox {
 public:
  FailureBox() = default;
  explicit FailureBox(Failure failure) : failure_(std::make_unique<Failure>(std::move(failure))) {}
  FailureBox(const FailureBox& other)
      : failure_(other.failure_ ? std::make_unique<Failure>(*other.failure_) : nullptr) {}
  FailureBox(FailureBox&&) noexcept = default;
  FailureBox& operator=(const FailureBox& other) {
    if (this != &other) *this = FailureBox(other);
    return *this;
  }
  FailureBox& operator=(FailureBox&&) noexcept = default;
  ~FailureBox() = default;

  bool failed() const noexcept { return failure_ != nullptr; }

  const Failure& get() const {
    static const Failure none;
    return failure_ ? *failure_ : none;
  }
  Failure take() { return failure_ ? std::move(*failure_) : Failure{}; }

 private:
  std::unique_ptr<Failure> failure_;
};

}  // namespace detail

/// Holds either a T or a Failure. Expected problems travel as values of this
/// type; nothing in the library throws to report them. Asking a failure for
/// its value is a programming error, caught by an assertion in debug builds.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}              // NOLINT: implicit by design
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit by design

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

  /// The failure's message; empty when this is not a failure.
  const std::string& error() const& { return failure_.get().message; }
  std::string error() && { return failure_.take().message; }

  /// The whole failure, to hand on with its places and help.
  const Failure& failure() const& { return failure_.get(); }
  Failure failure() && { return failure_.take(); }

 private:
  std::optional<T> value_;
  detail::FailureBox failure_;  // empty unless this is a failure
};

/// Success with nothing to give, or a Failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit by design

  bool ok() const noexcept { return !failure_.failed(); }
  explicit operator bool() const noexcept { return ok(); }

  const std::string& error() const& { return failure_.get().message; }
  std::string error() && { return failure_.take().message; }

  const Failure& failure() const& { return failure_.get(); }
  Failure failure() && { return failure_.take(); }

 private:
  detail::FailureBox failure_;
};

/// Shorthand for building the failure half.
inline Failure fail(std::string message) {
  return Failure{std::move(message), {}, {}};
}

}  // namespace quillmark

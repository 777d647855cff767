// A value or a failure message: how every fallible step reports its outcome.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quillmark {

/// The failure half of a Result: plain text meant for the user.
struct Failure {
  std::string message;
};

/// Holds either a T or a Failure. Expected problems travel as values of this
/// type; nothing in the library throws to report them.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure failure)                                    // NOLINT: implicit by design
      : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  const std::string& error() const& { return std::get<1>(state_).message; }
  std::string&& error() && { return std::move(std::get<1>(state_).message); }

 private:
  std::variant<T, Failure> state_;
};

/// Shorthand for building the failure half.
inline Failure fail(std::string message) {
  return Failure{std::move(message)};
}

}  // namespace quillmark

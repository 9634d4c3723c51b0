// A value or the failure that kept it from being made, returned by value and carried up
// unflattened until the caller that owns the user's text turns the failure into it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kalverin {

// The failure most code gives; a reader whose callers act on more (a status, a key) has a
// failure type of its own.
struct Failure {
  std::string detail;                 // what went wrong, ready to follow a caller's phrase
  std::optional<std::size_t> offset;  // byte offset in the input, where the fault has a place
};

template <class T, class E = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& operator*() & { return *std::get_if<0>(&state_); }
  const T& operator*() const& { return *std::get_if<0>(&state_); }
  T&& operator*() && { return std::move(*std::get_if<0>(&state_)); }
  T* operator->() { return std::get_if<0>(&state_); }
  const T* operator->() const { return std::get_if<0>(&state_); }

  // Only when !ok().
  const E& failure() const { return *std::get_if<1>(&state_); }

 private:
  std::variant<T, E> state_;
};

}  // namespace kalverin

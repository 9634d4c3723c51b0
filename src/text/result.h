// A value or the failure that kept it from being made, returned by value and carried up
// unflattened until the caller that owns the user's text turns the failure into it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kalverin {

// What a caller tells failures apart by, where it words them differently.
enum class FailureStatus {
  Failed,      // nothing to tell apart
  NotFound,    // what was asked for is not there
  CannotOpen,  // the file itself cannot be opened; the detail is the system's text
  Malformed,   // the input is not of its format
  Exists,      // what was to be made new is there already
  TooDeep,     // the input nests deeper than its reader allows
  TooLarge,    // the input is larger than can be held or written
};

// The failure most code gives; a reader whose callers act on more (a key) has a failure
// type of its own.
struct Failure {
  std::string detail;                 // what went wrong, ready to follow a caller's phrase
  std::optional<std::size_t> offset;  // byte offset in the input, where the fault has a place
  FailureStatus status = FailureStatus::Failed;
};

// The two sides are the variant's alternatives, so std::get and std::visit work on it too.
template <class T, class E = Failure>
class [[nodiscard]] Result : public std::variant<T, E> {
 public:
  Result(T value) : std::variant<T, E>(std::in_place_index<0>, std::move(value)) {}
  Result(E failure) : std::variant<T, E>(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return this->index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& operator*() & { return *std::get_if<0>(this); }
  const T& operator*() const& { return *std::get_if<0>(this); }
  T&& operator*() && { return std::move(*std::get_if<0>(this)); }
  T* operator->() { return std::get_if<0>(this); }
  const T* operator->() const { return std::get_if<0>(this); }

  // Only when !ok().
  const E& failure() const { return *std::get_if<1>(this); }
};

// A step that makes no value: done (`return {};`), or the failure that stopped it.
template <class E>
class [[nodiscard]] Result<void, E> : public std::variant<std::monostate, E> {
 public:
  Result() = default;
  Result(E failure) : std::variant<std::monostate, E>(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return this->index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when !ok().
  const E& failure() const { return *std::get_if<1>(this); }
};

}  // namespace kalverin

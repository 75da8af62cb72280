#pragma once
// The outcome of a check a command makes before it changes anything: either the value it
// worked out or the text of the message box that refuses the change. The commands' pure
// parts return these, so the screen side only shows the text or applies the value.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace qor5 {

// A refused change: the message shown to the user ("\n" breaks the box's lines).
struct Refusal {
  std::string message;
};

template <class T>
class Checked {
 public:
  Checked(T value) : value_(std::move(value)) {}  // NOLINT: a value converts implicitly
  Checked(Refusal refusal) : refusal_(std::move(refusal.message)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; asking for it after a refusal is a programming error.
  const T& value() const {
    if (!value_) throw std::logic_error("Checked: no value after a refusal: " + refusal_);
    return *value_;
  }
  T& value() {
    if (!value_) throw std::logic_error("Checked: no value after a refusal: " + refusal_);
    return *value_;
  }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }

  // The refusal text; empty when there is a value.
  const std::string& refusal() const { return refusal_; }

 private:
  std::optional<T> value_;
  std::string refusal_;
};

}  // namespace qor5

// A value or the text of the failure that prevented it.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace norvane {

struct Failure {
  std::string text;
};

struct Unit {};

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}             // NOLINT(google-explicit-constructor)
  Result(Failure failure) : v_(std::move(failure)) {}   // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<T>(v_); }
  const T& value() const { return std::get<T>(v_); }
  T& value() { return std::get<T>(v_); }
  const std::string& error() const { return std::get<Failure>(v_).text; }

 private:
  std::variant<T, Failure> v_;
};

}  // namespace norvane

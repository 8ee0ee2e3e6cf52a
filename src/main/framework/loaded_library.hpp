// A system library loaded while the program runs, the first time a feature needs it, instead
// of by the system's loader before the program starts. Start-up pays for every library named
// at link time (and all they need in turn); one that only an occasional feature uses can wait.
#pragma once

#include "framework/result.hpp"

#include <string>

namespace norvane {

class LoadedLibrary {
 public:
  // The library by its file name as the system's loader finds it ("libcurl.so.4"), or why it
  // cannot be had. It stays loaded until the program ends.
  static Result<LoadedLibrary> load(const std::string& file_name);

  // Points `function` at the library's function `name`; false when the library lacks it.
  template <class Function>
  bool bind(const char* name, Function*& function) const {
    function = reinterpret_cast<Function*>(address_of(name));
    return function != nullptr;
  }

 private:
  explicit LoadedLibrary(void* handle) : handle_(handle) {}
  void* address_of(const char* name) const;

  void* handle_;
};

}  // namespace norvane

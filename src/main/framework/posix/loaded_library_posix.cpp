#include "framework/loaded_library.hpp"

#include <dlfcn.h>

namespace norvane {

Result<LoadedLibrary> LoadedLibrary::load(const std::string& file_name) {
  // Never closed: a library's own global state (and threads it started) may outlive any caller.
  void* handle = ::dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return Failure{"cannot load " + file_name + (why != nullptr ? ": " + std::string(why) : std::string())};
  }
  return LoadedLibrary(handle);
}

void* LoadedLibrary::address_of(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace norvane

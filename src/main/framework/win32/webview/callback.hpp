// WebView2 reports completions and events to small COM objects with one `Invoke`;
// this makes such an object from a function.
#pragma once

#include "framework/win32/webview/webview2.hpp"

#include <atomic>
#include <functional>
#include <utility>

namespace norvane::win32 {

template <class Interface, class... Args>
class Callback final : public Interface {
 public:
  explicit Callback(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == __uuidof(Interface) || riid == __uuidof(IUnknown)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  std::atomic<ULONG> refs_{1};
  std::function<HRESULT(Args...)> fn_;
};

template <class Interface, class Method = decltype(&Interface::Invoke)>
struct CallbackFor;
template <class Interface, class... Args>
struct CallbackFor<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
  using type = Callback<Interface, Args...>;
};

// The handler object for `Interface`, calling `fn` with the arguments of its Invoke.
template <class Interface, class Fn>
ComPtr<Interface> callback(Fn&& fn) {
  ComPtr<Interface> object;
  object.Attach(new typename CallbackFor<Interface>::type(std::forward<Fn>(fn)));
  return object;
}

}  // namespace norvane::win32

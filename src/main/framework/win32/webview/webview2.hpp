// The WebView2 SDK as this layer uses it: the SDK's own header with mingw-w64, and
// the interface identifiers that `__uuidof` needs (generated from that header).
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include "WebView2.h"
#include "webview2_uuids.h"

namespace norvane::win32 {

using Microsoft::WRL::ComPtr;

}  // namespace norvane::win32

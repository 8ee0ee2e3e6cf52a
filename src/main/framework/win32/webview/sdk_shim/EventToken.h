// The WebView2 SDK's header includes "EventToken.h", as Windows SDK headers are named;
// mingw-w64 ships the same declarations as <eventtoken.h>, and a cross-build runs on
// a file system that tells the two names apart.
#include <eventtoken.h>

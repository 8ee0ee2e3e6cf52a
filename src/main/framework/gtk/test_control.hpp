// The test variant's control socket. The release program has none of it: there the
// call below is empty and the implementation is not even compiled.
#pragma once

namespace norvane::gtk {

class GtkPlatform;

#ifdef NORVANE_TEST_CONTROL
// Listens on the Unix socket named by the environment variable NORVANE_TEST_CONTROL.
void start_test_control(GtkPlatform& platform);
#else
inline void start_test_control(GtkPlatform&) {}
#endif

}  // namespace norvane::gtk

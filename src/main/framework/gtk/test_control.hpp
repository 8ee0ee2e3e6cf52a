// The test variant's control socket. The release program has none of it: there the
// call below is empty and the implementation is not even compiled.
#pragma once

#include <string>

namespace norvane::gtk {

class GtkPlatform;

#ifdef NORVANE_TEST_CONTROL
// Listens on the Unix socket named by the environment variable NORVANE_TEST_CONTROL.
void start_test_control(GtkPlatform& platform);
// How long to hold back this serving of a page file, as a test asked: 0 for not at
// all. A test slows a new window's start down this way.
unsigned take_page_file_delay(const std::string& path);
// Notes each serving of a page file, which a test can ask for.
void note_page_file_served(const std::string& path);
// The script in the file named by the environment variable NORVANE_TEST_PAGE_SCRIPT, or
// empty: every page gets it at document start, after the host script. A benchmark notes
// the page's first frames with it, which a check sent through the socket would see late.
const std::string& test_page_script();
#else
inline void start_test_control(GtkPlatform&) {}
inline unsigned take_page_file_delay(const std::string&) { return 0; }
inline void note_page_file_served(const std::string&) {}
inline const std::string& test_page_script() {
  static const std::string none;
  return none;
}
#endif

}  // namespace norvane::gtk

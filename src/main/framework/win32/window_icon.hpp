// The default window icon on Windows: read once at start-up from the program file's
// own icon group, at the size the system uses for window icons.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace norvane::win32 {

inline constexpr int kProgramIconId = 32512;

// Rows top to bottom, 4 bytes per pixel in red, green, blue, alpha order.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// The program icon at SM_CXICON by SM_CYICON (32 when the system says 0 or less), or
// none when any step fails.
std::optional<RgbaImage> read_default_window_icon();

// The pixels of `icon` at `width` by `height`; an icon whose colour image has no alpha
// anywhere takes its transparency from the mask. The icon stays the caller's.
std::optional<RgbaImage> rgba_from_icon(HICON icon, int width, int height);

}  // namespace norvane::win32

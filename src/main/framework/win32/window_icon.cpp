/*
 * Converts an icon into a top-down RGBA byte image. rgba_from_icon splits the icon into its colour
 * and mask bitmaps. pixels_of reads them as 32-bit pixels, derives alpha from the mask when the
 * colour bitmap has none, and swaps blue and red. The bitmaps are deleted whatever the outcome.
 * read_default_window_icon loads the program icon at the system icon size and frees it after
 * conversion.
 */
#include "framework/win32/window_icon.hpp"

#include <algorithm>

namespace norvane::win32 {
namespace {

// The bitmap's pixels as 32-bit blue, green, red, alpha, rows top to bottom.
bool read_bits(HBITMAP bitmap, int width, int height, std::vector<std::uint8_t>& out) {
  // Four bytes per pixel, multiplied in size_t: a 32x32 icon needs 4096 bytes.
  out.assign(static_cast<std::size_t>(width) * height * 4, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  // Succeeds only when every row was copied.
  const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), out.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  return lines == height;
}

std::optional<RgbaImage> pixels_of(const ICONINFO& parts, int width, int height) {
  if (parts.hbmColor == nullptr) return std::nullopt;  // a monochrome icon
  RgbaImage image{{}, width, height};
  if (!read_bits(parts.hbmColor, width, height, image.pixels)) return std::nullopt;
  std::vector<std::uint8_t>& px = image.pixels;
  const std::size_t count = px.size() / 4;
  bool any_alpha = false;
  // Stops at the first non-zero alpha.
  for (std::size_t i = 0; i < count && !any_alpha; ++i) any_alpha = px[i * 4 + 3] != 0;
  if (!any_alpha) {
    // An icon without alpha is transparent where its mask is set.
    std::vector<std::uint8_t> mask;
    if (!read_bits(parts.hbmMask, width, height, mask)) return std::nullopt;
    const std::size_t common = std::min(count, mask.size() / 4);
    // A zero mask pixel becomes opaque and a set one transparent; `common` keeps indexing inside
    // both buffers.
    for (std::size_t i = 0; i < common; ++i) px[i * 4 + 3] = mask[i * 4] == 0 ? 255 : 0;
  }
  // Swaps blue and red, turning BGRA into RGBA.
  for (std::size_t i = 0; i < count; ++i) std::swap(px[i * 4], px[i * 4 + 2]);
  return image;
}

}  // namespace

std::optional<RgbaImage> rgba_from_icon(HICON icon, int width, int height) {
  ICONINFO parts{};
  if (!GetIconInfo(icon, &parts)) return std::nullopt;
  std::optional<RgbaImage> image = pixels_of(parts, width, height);
  if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
  if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
  return image;
}

std::optional<RgbaImage> read_default_window_icon() {
  int width = GetSystemMetrics(SM_CXICON);
  int height = GetSystemMetrics(SM_CYICON);
  // Falls back to 32 when the metric is unavailable.
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  HANDLE loaded = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON, width,
                             height, 0);
  if (loaded == nullptr) return std::nullopt;
  HICON icon = static_cast<HICON>(loaded);
  std::optional<RgbaImage> image = rgba_from_icon(icon, width, height);
  DestroyIcon(icon);
  return image;
}

}  // namespace norvane::win32

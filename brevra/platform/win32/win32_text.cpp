// Brevra platform layer: the text of status bars and menus on Windows, drawn with the system's
// font through win32_font.cpp and blended here onto the paint surfaces (gdi.h). The Linux
// counterpart is text_ttf.cpp.
#include <algorithm>  // Required for: std::min
#include <string>

#include "brevra/platform/gdi.h"
#include "brevra/platform/win32/win32_native.h"

namespace brevra::platform::detail {

std::int32_t SurfaceTextWidth(const std::string& utf8) { return win32::TextWidth(utf8); }

std::int32_t SurfaceTextHeight() { return win32::TextHeight(); }

void DrawSurfaceText(Surface& s, const std::string& utf8, std::int32_t x, std::int32_t right,
                     std::int32_t y0, std::int32_t y1, std::uint32_t rgb) {
  const win32::TextImage text = win32::RasteriseText(utf8);
  if (text.coverage.empty()) return;
  const std::int32_t top = y0 + (y1 - y0 - text.height) / 2;
  for (std::int32_t j = 0; j < text.height; ++j) {
    const std::int32_t y = top + j;
    if (y < 0 || y >= s.height) continue;
    for (std::int32_t i = 0; i < text.width; ++i) {
      const std::int32_t px = x + i;
      if (px < 0 || px >= std::min(right, s.width)) continue;
      const std::uint32_t a = text.coverage[static_cast<std::size_t>(j) * text.width + i];
      if (a == 0) continue;
      std::uint32_t& dst = s.pixels[static_cast<std::size_t>(y) * s.width + px];
      std::uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t sc = (rgb >> shift) & 0xFF, dc = (dst >> shift) & 0xFF;
        out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
      }
      dst = out;
    }
  }
}

}  // namespace brevra::platform::detail

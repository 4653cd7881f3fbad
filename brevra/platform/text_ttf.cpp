// Brevra platform layer: the text of status bars and menus, drawn with SDL2_ttf in DejaVu
// Sans 12 (Linux; win32/win32_text.cpp is the Windows counterpart).
//
// Without the font file, status bars and menus show no text, and a warning says so once.
#include <SDL2/SDL.h>      // Required for: SDL_Surface, SDL_ConvertSurfaceFormat
#include <SDL2/SDL_ttf.h>  // Required for: TTF_OpenFont, TTF_RenderUTF8_Blended

#include <cstdio>
#include <string>

#include "brevra/platform/gdi.h"

namespace brevra::platform::detail {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontSize = 12;

// ---- the font renderer, opened once ----
TTF_Font* Font() {
  static bool tried = false;
  static TTF_Font* font = nullptr;
  if (tried) return font;
  tried = true;
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    std::fprintf(stderr, "brevra: the font renderer cannot start; status bars show no text\n");
    return nullptr;
  }
  font = TTF_OpenFont(kFontPath, kFontSize);
  if (font == nullptr) std::fprintf(stderr, "brevra: no font at %s\n", kFontPath);
  return font;
}

}  // namespace

std::int32_t SurfaceTextWidth(const std::string& utf8) {
  TTF_Font* font = Font();
  int w = 0, h = 0;
  if (font == nullptr || utf8.empty() || TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) {
    return 7 * static_cast<std::int32_t>(utf8.size());  // a guess without the font
  }
  return w;
}

std::int32_t SurfaceTextHeight() {
  TTF_Font* font = Font();
  return font != nullptr ? TTF_FontHeight(font) : 14;
}

void DrawSurfaceText(Surface& s, const std::string& utf8, std::int32_t x, std::int32_t right,
                     std::int32_t y0, std::int32_t y1, std::uint32_t rgb) {
  TTF_Font* font = Font();
  if (font == nullptr || utf8.empty()) return;
  const SDL_Color colour{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                         static_cast<Uint8>(rgb), 255};
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, utf8.c_str(), colour);
  if (text == nullptr) return;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(text, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(text);
  if (argb == nullptr) return;
  const std::int32_t top = y0 + (y1 - y0 - argb->h) / 2;
  for (std::int32_t j = 0; j < argb->h; ++j) {
    const std::int32_t y = top + j;
    if (y < 0 || y >= s.height) continue;
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(argb->pixels) + j * argb->pitch);
    for (std::int32_t i = 0; i < argb->w; ++i) {
      const std::int32_t px = x + i;
      if (px < 0 || px >= std::min(right, s.width)) continue;
      const std::uint32_t src = row[i];
      const std::uint32_t a = src >> 24;
      if (a == 0) continue;
      std::uint32_t& dst = s.pixels[static_cast<std::size_t>(y) * s.width + px];
      std::uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t sc = (src >> shift) & 0xFF, dc = (dst >> shift) & 0xFF;
        out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
      }
      dst = out;
    }
  }
  SDL_FreeSurface(argb);
}

}  // namespace brevra::platform::detail

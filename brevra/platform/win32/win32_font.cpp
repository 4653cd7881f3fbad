// Brevra platform layer: text for status bars and menus, rasterised by GDI (Windows).
//
// The system's interface font (Tahoma, 8 points at 96 dots an inch: 11 pixels), grey-scale
// anti-aliased, drawn white on black into a 32-bit section; the green channel is the coverage.
// The Linux counterpart is text_ttf.cpp.
#include "brevra/platform/win32/win32_system.h"

#include "brevra/platform/win32/win32_native.h"

namespace brevra::platform::win32 {
namespace {

// Rasterises UTF-8 text with GDI in an 11-pixel Tahoma font and returns its width, line height, or
// a coverage mask. One memory device context with the font selected is made on first use and
// shared by all three functions. RasteriseText sizes a top-row-first 32-bit section from TextWidth
// and TextHeight, draws the text white on black, and reads the green channel as coverage.
struct Rasteriser {
  HDC dc = nullptr;
  HFONT font = nullptr;
  TEXTMETRICW metrics{};
};

// Built once on the first call; metrics are read only when both the device context and the font
// exist.
Rasteriser& R() {
  static Rasteriser r = [] {
    Rasteriser made;
    made.dc = CreateCompatibleDC(nullptr);
    // A negative height asks GDI for an 11-pixel character height.
    made.font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    if (made.dc != nullptr && made.font != nullptr) {
      SelectObject(made.dc, made.font);
      GetTextMetricsW(made.dc, &made.metrics);
    }
    return made;
  }();
  return r;
}

}  // namespace

std::int32_t TextWidth(const std::string& utf8) {
  Rasteriser& r = R();
  const std::wstring text = Widen(utf8.c_str(), CP_UTF8);
  SIZE size{};
  if (r.dc == nullptr || text.empty() ||
      !GetTextExtentPoint32W(r.dc, text.c_str(), static_cast<int>(text.size()), &size)) {
    return 0;
  }
  return size.cx;
}

std::int32_t TextHeight() {
  const Rasteriser& r = R();
  // 14 pixels stands in when no device context could be made.
  return r.dc != nullptr ? r.metrics.tmHeight : 14;
}

TextImage RasteriseText(const std::string& utf8) {
  TextImage out;
  Rasteriser& r = R();
  const std::wstring text = Widen(utf8.c_str(), CP_UTF8);
  if (r.dc == nullptr || text.empty()) return out;
  const std::int32_t w = TextWidth(utf8), h = TextHeight();
  if (w <= 0 || h <= 0) return out;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(r.dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr || bits == nullptr) return out;
  HGDIOBJ old = SelectObject(r.dc, section);
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  // Zeroed first, so pixels the text misses read as coverage 0.
  std::fill_n(static_cast<std::uint32_t*>(bits), static_cast<std::size_t>(w) * h, 0u);
  SetBkMode(r.dc, TRANSPARENT);
  SetTextColor(r.dc, RGB(255, 255, 255));
  TextOutW(r.dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  // GDI may batch its drawing; flushing makes the glyphs land in the bits before they are read.
  GdiFlush();
  out.width = w;
  out.height = h;
  out.coverage.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < out.coverage.size(); ++i) {
    // Bits 8 to 15 hold green: white 0x00FFFFFF gives 255, an anti-aliased 0x00808080 gives 128.
    out.coverage[i] = static_cast<std::uint8_t>((pixels[i] >> 8) & 0xFF);
  }
  // The previous bitmap goes back first because GDI does not delete a bitmap still selected.
  SelectObject(r.dc, old);
  DeleteObject(section);
  return out;
}

}  // namespace brevra::platform::win32

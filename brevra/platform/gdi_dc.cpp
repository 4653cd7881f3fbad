// Brevra platform layer: memory device contexts, selection, palettes, stock objects, the
// windows' paint surfaces and the test hooks. See gdi.h; the pixel transfers are in
// gdi_pixels.cpp, the regions in gdi_region.cpp, movable memory in gdi_memory.cpp.
#include "brevra/platform/gdi.h"

#include <algorithm>  // Required for: std::copy_n, std::min
#include <cstring>    // Required for: std::memcpy
#include <map>
#include <set>
#include <utility>

#include "brevra/platform/gdi_internal.h"
#include "brevra/platform/state.h"

namespace brevra::platform {

using namespace detail::gdi;
using detail::DeviceContext;
using detail::GlobalBlock;
using detail::Kind;
using detail::Palette;
using detail::Region;

namespace detail::gdi {

GdiFailureHook& FailureHook() {
  static GdiFailureHook hook;
  return hook;
}

RegionDataObserver& Observer() {
  static RegionDataObserver observer;
  return observer;
}

// An empty hook refuses nothing; a set hook sees the operation and the byte count it would
// allocate, and a true result makes the caller fail as if out of memory.
bool Refused(GdiOp op, std::size_t bytes) { return FailureHook() && FailureHook()(op, bytes); }

// Memory device contexts made here (window and screen DCs belong to the window layer).
std::set<HDC>& MemoryDCs() {
  static std::set<HDC> dcs;
  return dcs;
}

DeviceContext* FindMemoryDC(HDC dc) {
  // Only handles recorded here count, so a window or screen DC yields null even though it is a
  // DeviceContext in the shared table; DeleteDC, SelectObject of bitmaps and GetDIBColorTable rely
  // on this.
  if (MemoryDCs().count(dc) == 0) return nullptr;
  return detail::Find<DeviceContext>(dc);
}

// Stock objects, made on first use (again after a platform shutdown emptied the table).
HBITMAP StockBitmap() {
  // The handle is kept across calls but checked against the object table each time, so the bitmap
  // is made again once a shutdown has removed it.
  static HBITMAP handle = 0;
  if (detail::Find<detail::Bitmap>(handle) == nullptr) {
    // One 1x1 monochrome pixel with a black and white table; its 4 zeroed bytes are one
    // stride-aligned row whose only pixel is index 0, black.
    DibImage one;
    one.width = 1;
    one.height = 1;
    one.bitsPerPixel = 1;
    one.stride = 4;
    one.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    one.pixels.assign(4, 0);
    handle = CreateBitmapObject(std::move(one));
    // Marked stock so that SelectObject lets it sit in many memory DCs at once.
    detail::FindAnyObject(handle)->stock = true;
  }
  return handle;
}

// Builds 256 entries in a fixed order: 10 low colours, a 6x6x6 cube, 20 greys, then 10 high
// colours (10 + 216 + 20 + 10).
std::vector<PALETTEENTRY> HalftoneEntries() {
  static const std::uint8_t kLow[10][3] = {
      {0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
  static const std::uint8_t kHigh[10][3] = {
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  std::vector<PALETTEENTRY> e;
  e.reserve(256);
  for (const auto& c : kLow) e.push_back({c[0], c[1], c[2], 0});
  // Each cube axis takes steps of 51, so levels run 0, 51, ..., 255 and entry 10 + 36r + 6g + b
  // holds (51r, 51g, 51b).
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        e.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                     static_cast<std::uint8_t>(b * 51), 0});
      }
    }
  }
  // Greys exclude black and white, which the cube already has: i = 1 gives 255/21 = 12, i = 20
  // gives 5100/21 = 242.
  for (int i = 1; i <= 20; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 255 / 21);
    e.push_back({v, v, v, 0});
  }
  for (const auto& c : kHigh) e.push_back({c[0], c[1], c[2], 0});
  return e;
}

HPALETTE StockPalette() {
  static HPALETTE handle = 0;
  if (detail::Find<Palette>(handle) == nullptr) {
    auto [h, p] = detail::Make<Palette>();
    // The default palette holds the 20 static colours.
    const std::vector<PALETTEENTRY> all = HalftoneEntries();
    // The first 10 and last 10 halftone entries, so the default palette has 20 entries, with black
    // at 0 and white at 19.
    p->entries.assign(all.begin(), all.begin() + 10);
    p->entries.insert(p->entries.end(), all.end() - 10, all.end());
    p->stock = true;
    handle = h;
  }
  return handle;
}

// ---- window surfaces ----
std::map<HWND, detail::Surface>& Surfaces() {
  // Keyed by window handle; entries are made by SurfaceFor and found by WindowSurface and the
  // transfers.
  static std::map<HWND, detail::Surface> surfaces;
  return surfaces;
}

// Drops the surfaces of windows that died (handles are never reused, so a stale entry is only
// memory).
void DropDeadSurfaces() {
  // Erase returns the next iterator, so the walk stays valid while it removes entries.
  for (auto it = Surfaces().begin(); it != Surfaces().end();) {
    it = detail::FindWindow(it->first) == nullptr ? Surfaces().erase(it) : std::next(it);
  }
}

// The surface sized to the window's current client area (what lies inside is kept).
detail::Surface* SurfaceFor(detail::Window* w) {
  // Dead windows are dropped first, so the map does not keep stale entries once their windows are
  // gone.
  DropDeadSurfaces();
  detail::Surface& s = Surfaces()[w->self];
  const std::int32_t cw = w->clientWidth();
  const std::int32_t ch = w->clientHeight();
  // Only a size change reallocates. Going from 100x50 to 80x60 copies the top-left 80x50 block row
  // by row, and the 10 new rows start as 0.
  if (s.width != cw || s.height != ch) {
    // A new window starts from a 0x0 surface, so its first call allocates the full client area
    // zero-filled.
    std::vector<std::uint32_t> next(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch));
    for (std::int32_t y = 0; y < std::min(ch, s.height); ++y) {
      for (std::int32_t x = 0; x < std::min(cw, s.width); ++x) {
        next[static_cast<std::size_t>(y) * cw + x] =
            s.pixels[static_cast<std::size_t>(y) * s.width + x];
      }
    }
    s.width = cw;
    s.height = ch;
    s.pixels = std::move(next);
  }
  return &s;
}

}  // namespace detail::gdi

namespace detail {

// Returns null for an unknown window; otherwise it creates or resizes the surface, unlike
// WindowSurface, which only looks one up.
Surface* PaintSurface(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w == nullptr ? nullptr : SurfaceFor(w);
}

const Surface* WindowSurface(HWND hwnd) {
  DropDeadSurfaces();
  auto it = Surfaces().find(hwnd);
  return it == Surfaces().end() ? nullptr : &it->second;
}

}  // namespace detail

// =============================================================================================
// Device contexts and selection
// =============================================================================================
HDC CreateCompatibleDC(HDC /*dc*/) {
  // The hook is asked before any object is made, so a refusal leaves no half-built DC.
  if (Refused(GdiOp::CreateCompatibleDC, 0)) return 0;
  const HBITMAP bitmap = StockBitmap();
  const HPALETTE palette = StockPalette();
  // A new memory DC starts with the stock bitmap and palette selected, and is recorded in
  // MemoryDCs so that later calls treat it as a memory DC.
  auto [h, d] = detail::Make<DeviceContext>();
  d->selected[Kind::Bitmap] = bitmap;
  d->selected[Kind::Palette] = palette;
  MemoryDCs().insert(h);
  return h;
}

bool DeleteDC(HDC dc) {
  // Window and screen DCs are not in MemoryDCs and are refused here; they belong to the window
  // layer.
  if (FindMemoryDC(dc) == nullptr) return false;
  MemoryDCs().erase(dc);
  return detail::RemoveObject(dc);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto* d = detail::Find<DeviceContext>(dc);
  const detail::Object* o = detail::FindAnyObject(object);
  if (d == nullptr || o == nullptr) return 0;
  switch (o->kind) {
    case Kind::Bitmap: {
      // Bitmaps go only into memory DCs made here, never into a window's DC.
      if (d->window != 0 || FindMemoryDC(dc) == nullptr) return 0;
      // A bitmap is selected into one device context at a time (the stock one excepted).
      if (!o->stock) {
        for (HDC other : MemoryDCs()) {
          if (other == dc) continue;
          auto* od = detail::Find<DeviceContext>(other);
          // A non-stock bitmap already selected in another memory DC is refused, and the current
          // selection stays.
          if (od != nullptr && od->selected[Kind::Bitmap] == object) return 0;
        }
      }
      break;
    }
    case Kind::Brush:
    case Kind::Font:
      break;
    // Palettes and any other kind are refused here; palettes are selected through SelectPalette.
    default:
      return 0;
  }
  // The slot is made on first use, so the first selection of a kind returns 0 as its previous
  // object.
  HGDIOBJ& slot = d->selected[o->kind];
  const HGDIOBJ previous = slot;
  slot = object;
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, std::uint32_t kind) {
  auto* d = detail::Find<DeviceContext>(dc);
  if (d == nullptr) return 0;
  // Only palette and bitmap kinds are mapped; any other kind looks up the Kind::Window slot.
  const Kind k = kind == OBJ_PAL ? Kind::Palette : kind == OBJ_BITMAP ? Kind::Bitmap : Kind::Window;
  auto it = d->selected.find(k);
  return it == d->selected.end() ? 0 : it->second;
}

// =============================================================================================
// Palettes
// =============================================================================================
HPALETTE CreatePalette(const LOGPALETTE* logPalette) {
  // 0x300 is the only version accepted; an empty palette is refused.
  if (logPalette == nullptr || logPalette->palVersion != 0x300 || logPalette->palNumEntries == 0) {
    return 0;
  }
  auto [h, p] = detail::Make<Palette>();
  // Copies exactly palNumEntries entries.
  p->entries.resize(logPalette->palNumEntries);
  // The entries follow the header in memory, beyond the one the record names.
  std::memcpy(p->entries.data(), reinterpret_cast<const std::uint8_t*>(logPalette->palPalEntry),
              p->entries.size() * sizeof(PALETTEENTRY));
  return h;
}

HPALETTE CreateHalftonePalette(HDC /*dc*/) {
  auto [h, p] = detail::Make<Palette>();
  p->entries = HalftoneEntries();
  return h;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool /*forceBackground*/) {
  auto* d = detail::Find<DeviceContext>(dc);
  if (d == nullptr || detail::Find<Palette>(palette) == nullptr) return 0;
  HGDIOBJ& slot = d->selected[Kind::Palette];
  // An empty slot reports the stock palette as the previous one, so a caller can always restore
  // something.
  const HPALETTE previous = slot != 0 ? slot : StockPalette();
  slot = palette;
  return previous;
}

UINT RealizePalette(HDC dc) {
  auto* d = detail::Find<DeviceContext>(dc);
  if (d == nullptr) return 0;
  auto it = d->selected.find(Kind::Palette);
  const Palette* p = it == d->selected.end() ? nullptr : detail::Find<Palette>(it->second);
  // Reports how many entries the selected palette has, or 0 when the DC or palette is missing.
  return p == nullptr ? 0 : static_cast<UINT>(p->entries.size());
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const Palette* p = detail::Find<Palette>(palette);
  if (p == nullptr) return 0;
  const auto size = static_cast<UINT>(p->entries.size());
  // A null buffer asks for the size. Otherwise the copy is clamped: with 20 entries, start 15 and
  // count 10 copy 5.
  if (entries == nullptr) return size;
  if (start >= size) return 0;
  const UINT n = std::min(count, size - start);
  std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  auto* d = FindMemoryDC(dc);
  if (d == nullptr || colors == nullptr) return 0;
  const DibImage* dib = GetDib(d->selected[Kind::Bitmap]);
  // Only DIBs of 8 bits or fewer have a colour table; masked and direct formats give 0.
  if (dib == nullptr || dib->bitsPerPixel > 8) return 0;
  const auto size = static_cast<UINT>(dib->colors.size());
  if (start >= size) return 0;
  const UINT n = std::min(count, size - start);
  std::copy_n(dib->colors.begin() + start, n, colors);
  return n;
}

// =============================================================================================
// Test hooks
// =============================================================================================
void SetGdiFailureHook(GdiFailureHook hook) { FailureHook() = std::move(hook); }
// An empty observer turns observation off.
void SetRegionDataObserver(RegionDataObserver observer) { Observer() = std::move(observer); }

}  // namespace brevra::platform

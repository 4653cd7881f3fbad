// Brevra platform layer (internal): what the drawing services' files share among themselves.
//
// The drawing services of gdi.h are split by concern: gdi_dc.cpp (device contexts, palettes,
// stock objects, paint surfaces, test hooks), gdi_pixels.cpp (DIB sections, transfers),
// gdi_region.cpp (regions) and gdi_memory.cpp (movable memory). Not for library clients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "brevra/platform/gdi.h"
#include "brevra/platform/state.h"

namespace brevra::platform::detail::gdi {

// The test hooks (gdi_dc.cpp): whether the failure hook refuses `op`, and the region observer.
bool Refused(GdiOp op, std::size_t bytes);
RegionDataObserver& Observer();

// Memory device contexts made here (window and screen DCs belong to the window layer).
std::set<HDC>& MemoryDCs();
DeviceContext* FindMemoryDC(HDC dc);
// Stock objects, made on first use (again after a platform shutdown emptied the table).
HBITMAP StockBitmap();
HPALETTE StockPalette();

// The windows' paint surfaces by window, the dead ones dropped on each look.
std::map<HWND, Surface>& Surfaces();
void DropDeadSurfaces();
// The surface sized to the window's current client area (what lies inside is kept).
Surface* SurfaceFor(Window* w);

// Regions (gdi_region.cpp): a new region of these rectangles, and the hit test.
HRGN MakeRegion(std::vector<RECT> rects);
bool RegionHit(HANDLE region, std::int32_t x, std::int32_t y);

}  // namespace brevra::platform::detail::gdi

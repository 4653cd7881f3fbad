// Brevra platform layer: DIB sections and block transfers between pixel formats. See gdi.h.
//
// Pixels travel through one neutral form, 0x00RRGGBB: a transfer reads each source pixel into
// it (through the source's colour table for 1, 4 and 8 bits, through its masks for 16 and
// 32 bits) and writes it in the destination's format (the nearest colour-table entry for 1, 4
// and 8 bits). Window device contexts draw into a per-window surface (gdi_dc.cpp).
#include "brevra/platform/gdi.h"

#include <algorithm>  // Required for: std::min, std::max
#include <cstring>    // Required for: std::memcpy
#include <limits>
#include <map>
#include <utility>

#include "brevra/platform/pixel_rows.h"
#include "brevra/platform/gdi_internal.h"
#include "brevra/platform/state.h"

namespace brevra::platform {

using namespace detail::gdi;
using detail::DeviceContext;
using detail::GlobalBlock;
using detail::Kind;
using detail::Palette;
using detail::Region;

namespace {

// ---- pixel access ----
int MaskShift(std::uint32_t mask) {
  // Counts trailing zero bits to find where a channel starts: 0x03E0 gives 5. A zero mask gives 0.
  int s = 0;
  while (mask != 0 && (mask & 1u) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// The channel's largest value once shifted down: 0x03E0 gives 0x1F (31).
std::uint32_t MaskMax(std::uint32_t mask) { return mask >> MaskShift(mask); }

std::uint8_t FromMask(std::uint32_t p, std::uint32_t mask) {
  const std::uint32_t max = MaskMax(mask);
  if (max == 0) return 0;
  const std::uint32_t v = (p & mask) >> MaskShift(mask);
  // Scales a channel to 0..255 with rounding: a 5-bit value 16 gives (4080 + 15) / 31 = 132, and
  // 31 gives 255.
  return static_cast<std::uint8_t>((v * 255u + max / 2) / max);
}

std::uint32_t ToMask(std::uint8_t v, std::uint32_t mask) {
  const std::uint32_t max = MaskMax(mask);
  // The inverse scaling with rounding: 132 into a 5-bit mask gives (4092 + 127) / 255 = 16, so 16
  // goes to 132 and back to 16.
  return ((static_cast<std::uint32_t>(v) * max + 127u) / 255u) << MaskShift(mask) & mask;
}

struct Masks {
  std::uint32_t r, g, b;
};

Masks MasksOf(const DibImage& d) {
  // Masks given with BI_BITFIELDS win. Otherwise 16 bits means 5-5-5 and every other depth the
  // 8-8-8 layout.
  if (d.compression == BI_BITFIELDS && (d.redMask | d.greenMask | d.blueMask) != 0) {
    return {d.redMask, d.greenMask, d.blueMask};
  }
  if (d.bitsPerPixel == 16) return {0x7C00u, 0x03E0u, 0x001Fu};
  return {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
}

std::uint8_t* RowOf(DibImage& d, std::int32_t y) {
  // Bottom-up DIBs keep picture row 0 last in memory: y = 0 of a 10-row image is stored row 9.
  const std::int32_t row = d.topDown ? y : d.height - 1 - y;
  return d.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(d.stride);
}

std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

std::uint32_t ReadPixel(DibImage& d, const std::uint8_t* row, std::int32_t x, const Masks& m) {
  switch (d.bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
      const int bpp = d.bitsPerPixel;
      // Indexed pixels are packed from the high bits. At 4 bits x = 3 is bit 12, byte 1, shift 8 -
      // 4 - 4 = 0, the low nibble.
      const std::size_t bit = static_cast<std::size_t>(x) * bpp;
      const std::uint8_t byte = row[bit / 8];
      const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1u);
      if (index >= d.colors.size()) return 0;  // past the table: black
      const RGBQUAD& c = d.colors[index];
      return Pack(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    case 16: {
      // 16-bit pixels are little-endian.
      const std::uint32_t p = row[2 * x] | (row[2 * x + 1] << 8);
      return Pack(FromMask(p, m.r), FromMask(p, m.g), FromMask(p, m.b));
    }
    case 24: {
      const std::uint8_t* q = row + 3 * static_cast<std::size_t>(x);
      // 24-bit pixels are stored blue, green, red.
      return Pack(q[2], q[1], q[0]);
    }
    case 32: {
      std::uint32_t p;
      std::memcpy(&p, row + 4 * static_cast<std::size_t>(x), 4);
      // With the standard masks only the top byte needs clearing; other masks go through
      // per-channel scaling.
      if (m.r == 0x00FF0000u && m.g == 0x0000FF00u && m.b == 0x000000FFu) return p & 0xFFFFFFu;
      return Pack(FromMask(p, m.r), FromMask(p, m.g), FromMask(p, m.b));
    }
    default:
      return 0;
  }
}

// Nearest colour-table entry (squared distance; the first of equals).
unsigned NearestIndex(const std::vector<RGBQUAD>& colors, std::uint32_t rgb,
                      std::map<std::uint32_t, unsigned>& cache) {
  // The cache lives for one transfer and maps colours already seen to their index, so each
  // distinct colour is searched once.
  if (auto it = cache.find(rgb); it != cache.end()) return it->second;
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  unsigned best = 0;
  long bestD = std::numeric_limits<long>::max();
  for (unsigned i = 0; i < colors.size(); ++i) {
    const long dr = r - colors[i].rgbRed, dg = g - colors[i].rgbGreen, db = b - colors[i].rgbBlue;
    const long dist = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first entry when two are equally near.
    if (dist < bestD) {
      bestD = dist;
      best = i;
    }
  }
  cache.emplace(rgb, best);
  return best;
}

void WritePixel(DibImage& d, std::uint8_t* row, std::int32_t x, std::uint32_t rgb, const Masks& m,
                std::map<std::uint32_t, unsigned>& cache) {
  const auto r = static_cast<std::uint8_t>(rgb >> 16);
  const auto g = static_cast<std::uint8_t>(rgb >> 8);
  const auto b = static_cast<std::uint8_t>(rgb);
  switch (d.bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
      const int bpp = d.bitsPerPixel;
      // An empty table writes index 0.
      const unsigned index = d.colors.empty() ? 0 : NearestIndex(d.colors, rgb, cache);
      const std::size_t bit = static_cast<std::size_t>(x) * bpp;
      const int shift = 8 - bpp - static_cast<int>(bit % 8);
      const auto mask = static_cast<std::uint8_t>(((1u << bpp) - 1u) << shift);
      // Reads, changes and writes back one byte so neighbouring pixels keep their values. At 1 bit
      // x = 10 is byte 1, shift 5, mask 0x20.
      row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((index << shift) & mask));
      break;
    }
    case 16: {
      const std::uint32_t p = ToMask(r, m.r) | ToMask(g, m.g) | ToMask(b, m.b);
      row[2 * x] = static_cast<std::uint8_t>(p);
      row[2 * x + 1] = static_cast<std::uint8_t>(p >> 8);
      break;
    }
    case 24: {
      std::uint8_t* q = row + 3 * static_cast<std::size_t>(x);
      q[0] = b;
      q[1] = g;
      q[2] = r;
      break;
    }
    case 32: {
      // The standard 8-8-8 layout stores the neutral value as is, with a zero top byte; other
      // masks are packed per channel.
      const std::uint32_t p = (m.r == 0x00FF0000u && m.g == 0x0000FF00u && m.b == 0x000000FFu)
                                  ? rgb
                                  : (ToMask(r, m.r) | ToMask(g, m.g) | ToMask(b, m.b));
      std::memcpy(row + 4 * static_cast<std::size_t>(x), &p, 4);
      break;
    }
    default:
      break;
  }
}

// Where a transfer reads from or writes to: a DIB or a window's surface.
struct Target {
  // Exactly one of dib and surface is set for a usable target; both null means the DC cannot take
  // part.
  DibImage* dib = nullptr;
  detail::Surface* surface = nullptr;
  detail::Window* window = nullptr;  // for the surface: its shape
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A window DC maps to its surface and a memory DC to its selected DIB. Writing creates or resizes
// the surface, while reading uses only one that already exists, so an unpainted window gives an
// empty target.
Target TargetOf(HDC dc, bool forWriting) {
  Target t;
  auto* d = detail::Find<DeviceContext>(dc);
  if (d == nullptr) return t;
  if (d->window != 0) {
    detail::Window* w = detail::FindWindow(d->window);
    if (w == nullptr) return t;
    if (forWriting) {
      t.surface = SurfaceFor(w);
    } else {
      auto it = Surfaces().find(w->self);
      if (it == Surfaces().end()) return t;
      t.surface = &it->second;
    }
    t.window = w;
    t.width = t.surface->width;
    t.height = t.surface->height;
    return t;
  }
  auto it = d->selected.find(Kind::Bitmap);
  if (it == d->selected.end()) return t;
  t.dib = GetDib(it->second);
  // A missing or empty DIB leaves the target empty.
  if (t.dib == nullptr || t.dib->pixels.empty()) {
    t.dib = nullptr;
    return t;
  }
  t.width = t.dib->width;
  t.height = t.dib->height;
  return t;
}

}  // namespace

// =============================================================================================
// DIB sections and transfers
// =============================================================================================
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         std::uint32_t /*offset*/) {
  // Cleared first so that every failure leaves the caller's pointer null.
  if (bits != nullptr) *bits = nullptr;
  // Only memory-backed sections are made; a file section handle is refused.
  if (info == nullptr || section != 0) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const std::uint16_t bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) {
    return 0;
  }
  const bool fields = h.biCompression == BI_BITFIELDS;
  // BI_BITFIELDS is accepted only for 16 and 32 bits, and every other compression is refused.
  if (h.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32))) return 0;
  const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  // Rows are padded to 4 bytes: width 10 at 24 bits is (240 + 31) / 32 * 4 = 32 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(h.biWidth) * bpp + 31) / 32 * 4;
  const std::uint64_t bytes = stride * static_cast<std::uint64_t>(height);
  // Sizes above 0x7FFFFFFF bytes are refused before the hook is asked.
  if (bytes > 0x7FFFFFFFull || Refused(GdiOp::CreateDIBSection, bytes)) return 0;

  DibImage dib;
  dib.width = h.biWidth;
  dib.height = static_cast<std::int32_t>(height);
  dib.bitsPerPixel = bpp;
  dib.stride = static_cast<std::int32_t>(stride);
  // A negative height marks a top-down picture, which RowOf reads in order.
  dib.topDown = h.biHeight < 0;
  dib.compression = fields ? BI_BITFIELDS : BI_RGB;
  const auto* table = reinterpret_cast<const std::uint8_t*>(info->bmiColors);
  if (fields) {
    std::uint32_t masks[3];
    // With BI_BITFIELDS the three masks sit where the colour table would start.
    std::memcpy(masks, table, sizeof masks);
    dib.redMask = masks[0];
    dib.greenMask = masks[1];
    dib.blueMask = masks[2];
  } else if (bpp <= 8) {
    const std::uint32_t max = 1u << bpp;
    // A count of 0, or one above 2^bpp, means the full table: 256 entries at 8 bits.
    const std::uint32_t n = (h.biClrUsed == 0 || h.biClrUsed > max) ? max : h.biClrUsed;
    dib.colors.resize(n);
    if (usage == DIB_PAL_COLORS) {
      // Indices into the device context's palette.
      const DeviceContext* d = detail::Find<DeviceContext>(dc);
      const Palette* p = nullptr;
      if (d != nullptr) {
        auto it = d->selected.find(Kind::Palette);
        if (it != d->selected.end()) p = detail::Find<Palette>(it->second);
      }
      // Falls back to the stock palette when the DC or its palette is missing.
      if (p == nullptr) p = detail::Find<Palette>(StockPalette());
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint16_t index;
        std::memcpy(&index, table + 2 * i, 2);
        // Indices past the palette leave the table entry zeroed, that is black.
        if (index < p->entries.size()) {
          const PALETTEENTRY& e = p->entries[index];
          dib.colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
      }
    } else {
      std::memcpy(dib.colors.data(), table, n * sizeof(RGBQUAD));
    }
  }
  dib.pixels.assign(static_cast<std::size_t>(bytes), 0);
  const HBITMAP handle = CreateBitmapObject(std::move(dib));
  // The returned pointer addresses the pixels held by the bitmap object.
  if (handle != 0 && bits != nullptr) *bits = GetDib(handle)->pixels.data();
  return handle;
}

bool BitBlt(HDC dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, HDC src,
            std::int32_t xSrc, std::int32_t ySrc, std::uint32_t rop) {
  // Only plain copies are done; any other raster operation fails.
  if (rop != SRCCOPY) return false;
  Target to = TargetOf(dst, true);
  Target from = TargetOf(src, false);
  if ((to.dib == nullptr && to.surface == nullptr) ||
      (from.dib == nullptr && from.surface == nullptr)) {
    return false;
  }
  // Clip the block to both pictures.
  if (x < 0) {
    // Clipping moves both origins together: x = -5 with w = 20 becomes x = 0, w = 15 and xSrc
    // advanced by 5.
    w += x;
    xSrc -= x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    ySrc -= y;
    y = 0;
  }
  if (xSrc < 0) {
    w += xSrc;
    x -= xSrc;
    xSrc = 0;
  }
  if (ySrc < 0) {
    h += ySrc;
    y -= ySrc;
    ySrc = 0;
  }
  // Then the block is cut to what fits in both pictures; an empty block still counts as success.
  w = std::min({w, to.width - x, from.width - xSrc});
  h = std::min({h, to.height - y, from.height - ySrc});
  if (w <= 0 || h <= 0) return true;

  const Masks inMasks = from.dib != nullptr ? MasksOf(*from.dib) : Masks{};
  const Masks outMasks = to.dib != nullptr ? MasksOf(*to.dib) : Masks{};
  // The common copy of a 24- or 32-bit picture into another 32-bit picture: row by row, with
  // the same pixel values the general path below produces.
  auto standard = [](const Masks& m) {
    return m.r == 0x00FF0000u && m.g == 0x0000FF00u && m.b == 0x000000FFu;
  };
  // The fast path needs two distinct DIBs and a standard 32-bit destination, so no overlap,
  // palette lookup or window shape is involved.
  if (to.dib != nullptr && from.dib != nullptr && to.dib != from.dib && to.window == nullptr &&
      to.dib->bitsPerPixel == 32 && standard(outMasks) &&
      (from.dib->bitsPerPixel == 24 || (from.dib->bitsPerPixel == 32 && standard(inMasks)))) {
    for (std::int32_t j = 0; j < h; ++j) {
      const std::uint8_t* in = RowOf(*from.dib, ySrc + j);
      std::uint8_t* out = RowOf(*to.dib, y + j) + 4 * static_cast<std::size_t>(x);
      if (from.dib->bitsPerPixel == 24) {
        detail::Expand24To32(out, in + 3 * static_cast<std::size_t>(xSrc), w);
      } else {
        detail::Copy32ClearTop(out, in + 4 * static_cast<std::size_t>(xSrc), w);
      }
    }
    return true;
  }
  std::map<std::uint32_t, unsigned> nearest;
  // Only surface writes honour the window's region; its coordinates include the frame, so client
  // points are offset by frame.left and frame.top.
  const HANDLE shape = to.window != nullptr ? to.window->region : 0;
  const detail::Region* clip = shape != 0 ? detail::Find<Region>(shape) : nullptr;
  const std::int32_t frameX = to.window != nullptr ? to.window->frame.left : 0;
  const std::int32_t frameY = to.window != nullptr ? to.window->frame.top : 0;
  // Reading and writing the same picture: copy the block first.
  std::vector<std::uint32_t> block(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::int32_t j = 0; j < h; ++j) {
    if (from.dib != nullptr) {
      const std::uint8_t* row = RowOf(*from.dib, ySrc + j);
      for (std::int32_t i = 0; i < w; ++i) {
        block[static_cast<std::size_t>(j) * w + i] = ReadPixel(*from.dib, row, xSrc + i, inMasks);
      }
    } else {
      const std::uint32_t* row =
          from.surface->pixels.data() + static_cast<std::size_t>(ySrc + j) * from.width;
      for (std::int32_t i = 0; i < w; ++i) {
        // Surface pixels carry alpha in the top byte, which is dropped for the neutral form.
        block[static_cast<std::size_t>(j) * w + i] = row[xSrc + i] & 0xFFFFFFu;
      }
    }
  }
  for (std::int32_t j = 0; j < h; ++j) {
    if (to.dib != nullptr) {
      std::uint8_t* row = RowOf(*to.dib, y + j);
      for (std::int32_t i = 0; i < w; ++i) {
        WritePixel(*to.dib, row, x + i, block[static_cast<std::size_t>(j) * w + i], outMasks,
                   nearest);
      }
    } else {
      std::uint32_t* row = to.surface->pixels.data() + static_cast<std::size_t>(y + j) * to.width;
      for (std::int32_t i = 0; i < w; ++i) {
        if (clip != nullptr && !clip->contains(x + i + frameX, y + j + frameY)) continue;
        // Surface writes always set alpha to 0xFF, marking the pixel as painted.
        row[x + i] = 0xFF000000u | block[static_cast<std::size_t>(j) * w + i];
      }
    }
  }
  return true;
}

}  // namespace brevra::platform

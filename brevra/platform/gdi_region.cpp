// Brevra platform layer: regions, kept as y-x bands of rectangles, and their algebra (union,
// intersection, difference, exclusive or) by a band sweep. See gdi.h.
#include "brevra/platform/gdi.h"

#include <algorithm>  // Required for: std::sort, std::min, std::max, std::partition_point
#include <cstring>    // Required for: std::memcpy
#include <limits>
#include <utility>
#include <vector>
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

// ---- regions ----
struct Span {
  std::int32_t left, right;
};

// Merges overlapping or touching spans (sorted by left on return).
std::vector<Span> MergeSpans(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.left < b.left; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (!out.empty() && s.left <= out.back().right) {
      out.back().right = std::max(out.back().right, s.right);
    } else {
      out.push_back(s);
    }
  }
  return out;
}

bool Covers(const std::vector<Span>& spans, std::int32_t x) {
  auto it = std::upper_bound(spans.begin(), spans.end(), x,
                             [](std::int32_t v, const Span& s) { return v < s.left; });
  return it != spans.begin() && x < std::prev(it)->right;
}

bool Apply(std::int32_t mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND:
      return a && b;
    case RGN_XOR:
      return a != b;
    case RGN_DIFF:
      return a && !b;
    default:
      return a || b;
  }
}

// The band decomposition of `a <mode> b` (mode one of RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF).
std::vector<RECT> BandSweep(std::vector<RECT> a, std::vector<RECT> b, std::int32_t mode) {
  auto drop_empty = [](std::vector<RECT>& v) {
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }),
            v.end());
    std::sort(v.begin(), v.end(), [](const RECT& p, const RECT& q) { return p.top < q.top; });
  };
  drop_empty(a);
  drop_empty(b);
  std::vector<std::int32_t> ys;
  ys.reserve(2 * (a.size() + b.size()));
  for (const auto* v : {&a, &b}) {
    for (const RECT& r : *v) {
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<RECT> out;
  std::size_t bandStart = 0;  // first rectangle of the last band written
  std::size_t nextA = 0, nextB = 0;
  std::vector<const RECT*> activeA, activeB;
  auto step = [](std::vector<RECT>& src, std::size_t& next, std::vector<const RECT*>& active,
                 std::int32_t y) {
    active.erase(
        std::remove_if(active.begin(), active.end(), [y](const RECT* r) { return r->bottom <= y; }),
        active.end());
    while (next < src.size() && src[next].top <= y) active.push_back(&src[next++]);
  };
  auto spansOf = [](const std::vector<const RECT*>& active) {
    std::vector<Span> s;
    s.reserve(active.size());
    for (const RECT* r : active) s.push_back({r->left, r->right});
    return MergeSpans(std::move(s));
  };
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    const std::int32_t y0 = ys[k], y1 = ys[k + 1];
    step(a, nextA, activeA, y0);
    step(b, nextB, activeB, y0);
    std::vector<Span> result;
    const std::vector<Span> sa = spansOf(activeA);
    const std::vector<Span> sb = spansOf(activeB);
    if (mode == RGN_OR) {
      std::vector<Span> both = sa;
      both.insert(both.end(), sb.begin(), sb.end());
      result = MergeSpans(std::move(both));
    } else {
      std::vector<std::int32_t> xs;
      for (const auto* v : {&sa, &sb}) {
        for (const Span& s : *v) {
          xs.push_back(s.left);
          xs.push_back(s.right);
        }
      }
      std::sort(xs.begin(), xs.end());
      xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
      for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        if (Apply(mode, Covers(sa, xs[i]), Covers(sb, xs[i]))) {
          if (!result.empty() && result.back().right == xs[i]) {
            result.back().right = xs[i + 1];
          } else {
            result.push_back({xs[i], xs[i + 1]});
          }
        }
      }
    }
    if (result.empty()) continue;
    // Merge with the band above when it touches and has the same spans.
    bool merged = false;
    if (!out.empty() && out.back().bottom == y0 && out.size() - bandStart == result.size()) {
      merged = true;
      for (std::size_t i = 0; i < result.size(); ++i) {
        const RECT& r = out[bandStart + i];
        if (r.left != result[i].left || r.right != result[i].right) {
          merged = false;
          break;
        }
      }
    }
    if (merged) {
      for (std::size_t i = bandStart; i < out.size(); ++i) out[i].bottom = y1;
    } else {
      bandStart = out.size();
      for (const Span& s : result) out.push_back(RECT{s.left, y0, s.right, y1});
    }
  }
  return out;
}

// True when `v` is already in band form except for the joining of equal touching bands: no
// empty rectangle; the rectangles of a band (equal top and bottom) sorted by left and neither
// overlapping nor touching; each band starting at or below the bottom of the one before. The
// bitmap scan hands its batches over in this form.
bool IsBanded(const std::vector<RECT>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    const RECT& r = v[i];
    if (r.right <= r.left || r.bottom <= r.top) return false;
    if (i == 0) continue;
    const RECT& p = v[i - 1];
    if (r.top == p.top && r.bottom == p.bottom) {
      if (r.left <= p.right) return false;
    } else if (r.top < p.bottom) {
      return false;
    }
  }
  return true;
}

// The band form of a list for which IsBanded holds: touching bands with the same spans joined,
// exactly as the sweep joins them, in linear time.
std::vector<RECT> JoinEqualBands(const std::vector<RECT>& v) {
  std::vector<RECT> out;
  out.reserve(v.size());
  std::size_t lastBand = 0;  // first rectangle of the last band in `out`
  for (std::size_t i = 0; i < v.size();) {
    std::size_t j = i;
    while (j < v.size() && v[j].top == v[i].top && v[j].bottom == v[i].bottom) ++j;
    bool same = !out.empty() && out.back().bottom == v[i].top && out.size() - lastBand == j - i;
    for (std::size_t k = 0; same && k < j - i; ++k) {
      same = out[lastBand + k].left == v[i + k].left && out[lastBand + k].right == v[i + k].right;
    }
    if (same) {
      for (std::size_t k = lastBand; k < out.size(); ++k) out[k].bottom = v[i].bottom;
    } else {
      lastBand = out.size();
      out.insert(out.end(), v.begin() + static_cast<std::ptrdiff_t>(i),
                 v.begin() + static_cast<std::ptrdiff_t>(j));
    }
    i = j;
  }
  return out;
}

// a OR b for two band lists, in time proportional to b and to the part of a that b reaches
// down to: the bands of a that end above b's first row are kept as they are (bands are sorted
// and their bottoms never decrease), the rest is swept with b, and the first swept band joins
// the last kept one when they touch and have the same spans. A region built top to bottom in
// batches therefore grows in linear time. The result replaces `a`; `b` must not be `a`.
void UniteBelow(std::vector<RECT>& a, const std::vector<RECT>& b) {
  const std::int32_t top = b.front().top;
  const auto split =
      std::partition_point(a.begin(), a.end(), [top](const RECT& r) { return r.bottom <= top; });
  std::vector<RECT> swept;
  if (split == a.end()) {
    swept = b;  // nothing of `a` reaches into b's rows: b, already in band form, is the result
  } else if (split->top == b.front().top && split->bottom == b.front().bottom &&
             std::all_of(split, a.end(), [&](const RECT& r) {
               return r.top == b.front().top && r.bottom == b.front().bottom;
             })) {
    // One row split between two batches: its spans joined as the sweep joins them, then b's
    // other bands, then the joining of equal touching bands.
    std::vector<RECT> row(split, a.end());
    std::size_t firstBand = 0;
    while (firstBand < b.size() && b[firstBand].top == b.front().top) ++firstBand;
    row.insert(row.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(firstBand));
    std::sort(row.begin(), row.end(), [](const RECT& p, const RECT& q) { return p.left < q.left; });
    for (const RECT& r : row) {
      if (!swept.empty() && r.left <= swept.back().right) {
        swept.back().right = std::max(swept.back().right, r.right);
      } else {
        swept.push_back(r);
      }
    }
    swept.insert(swept.end(), b.begin() + static_cast<std::ptrdiff_t>(firstBand), b.end());
    swept = JoinEqualBands(swept);
  } else {
    swept = BandSweep(std::vector<RECT>(split, a.end()), b, RGN_OR);
  }
  a.erase(split, a.end());
  std::vector<RECT>& out = a;
  std::size_t skip = 0;
  if (!out.empty() && !swept.empty() && out.back().bottom == swept.front().top) {
    std::size_t lastBand = out.size();
    while (lastBand > 0 && out[lastBand - 1].top == out.back().top) --lastBand;
    std::size_t firstBand = 0;
    while (firstBand < swept.size() && swept[firstBand].top == swept.front().top) ++firstBand;
    bool same = out.size() - lastBand == firstBand;
    for (std::size_t i = 0; same && i < firstBand; ++i) {
      same = out[lastBand + i].left == swept[i].left && out[lastBand + i].right == swept[i].right;
    }
    if (same) {
      for (std::size_t i = lastBand; i < out.size(); ++i) out[i].bottom = swept.front().bottom;
      skip = firstBand;
    }
  }
  out.insert(out.end(), swept.begin() + static_cast<std::ptrdiff_t>(skip), swept.end());
}

std::int32_t KindOf(const Region& r) {
  if (r.rects.empty()) return NULLREGION;
  return r.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

namespace detail::gdi {

// The window layer's hit test asks us about shapes.
bool RegionHit(HANDLE region, std::int32_t x, std::int32_t y) {
  const Region* r = detail::Find<Region>(region);
  return r != nullptr && r->contains(x, y);
}

HRGN MakeRegion(std::vector<RECT> rects) {
  detail::RegionContains = &RegionHit;
  auto [h, r] = detail::Make<Region>();
  r->rects = detail::NormaliseRects(std::move(rects));
  return h;
}

}  // namespace detail::gdi

// =============================================================================================
// Regions
// =============================================================================================
namespace detail {

std::vector<RECT> NormaliseRects(std::vector<RECT> rects) {
  if (IsBanded(rects)) return JoinEqualBands(rects);
  return BandSweep(std::move(rects), {}, RGN_OR);
}

bool Region::contains(std::int32_t x, std::int32_t y) const {
  // Bottoms never decrease along the bands: find the band that holds y.
  auto it = std::partition_point(rects.begin(), rects.end(),
                                 [y](const RECT& r) { return r.bottom <= y; });
  for (; it != rects.end() && it->top <= y; ++it) {
    if (x >= it->left && x < it->right) return true;
  }
  return false;
}

}  // namespace detail

HRGN ExtCreateRegion(const void* xform, std::uint32_t bytes, const RGNDATA* data) {
  if (data == nullptr) return 0;
  if (Observer()) Observer()(data, bytes);
  if (xform != nullptr || bytes < sizeof(RGNDATAHEADER)) return 0;
  const RGNDATAHEADER header = data->rdh;
  if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES) return 0;
  if (static_cast<std::uint64_t>(header.nCount) * sizeof(RECT) > bytes - sizeof(RGNDATAHEADER)) {
    return 0;
  }
  if (Refused(GdiOp::ExtCreateRegion, bytes)) return 0;
  std::vector<RECT> rects(header.nCount);
  if (!rects.empty()) {
    std::memcpy(rects.data(), reinterpret_cast<const std::uint8_t*>(data) + sizeof header,
                rects.size() * sizeof(RECT));
  }
  return MakeRegion(std::move(rects));
}

HRGN CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right),
         std::max(top, bottom)};
  return MakeRegion({r});
}

std::int32_t CombineRgn(HRGN dst, HRGN src1, HRGN src2, std::int32_t mode) {
  Region* d = detail::Find<Region>(dst);
  const Region* a = detail::Find<Region>(src1);
  if (d == nullptr || a == nullptr) return RGN_ERROR;
  if (mode == RGN_COPY) {
    d->rects = a->rects;
    return KindOf(*d);
  }
  const Region* b = detail::Find<Region>(src2);
  if (b == nullptr || mode < RGN_AND || mode > RGN_DIFF) return RGN_ERROR;
  if (mode == RGN_OR && !a->rects.empty() && !b->rects.empty()) {
    const std::vector<RECT> second = b->rects;  // batch-sized in the common case; d may be b
    if (d != a) d->rects = a->rects;
    UniteBelow(d->rects, second);
  } else {
    d->rects = BandSweep(a->rects, b->rects, mode);
  }
  return KindOf(*d);
}

bool PtInRegion(HRGN region, std::int32_t x, std::int32_t y) { return RegionHit(region, x, y); }

std::int32_t GetRgnBox(HRGN region, RECT* box) {
  const Region* r = detail::Find<Region>(region);
  if (r == nullptr || box == nullptr) return RGN_ERROR;
  *box = RECT{};
  if (!r->rects.empty()) {
    *box = RECT{MAXLONG, r->rects.front().top, -MAXLONG, r->rects.back().bottom};
    for (const RECT& q : r->rects) {
      box->left = std::min(box->left, q.left);
      box->right = std::max(box->right, q.right);
    }
  }
  return KindOf(*r);
}

std::uint32_t GetRegionData(HRGN region, std::uint32_t bytes, RGNDATA* data) {
  const Region* r = detail::Find<Region>(region);
  if (r == nullptr) return 0;
  const auto need =
      static_cast<std::uint32_t>(sizeof(RGNDATAHEADER) + r->rects.size() * sizeof(RECT));
  if (data == nullptr || bytes < need) return need;
  RGNDATAHEADER header;
  header.nCount = static_cast<std::uint32_t>(r->rects.size());
  header.nRgnSize = static_cast<std::uint32_t>(r->rects.size() * sizeof(RECT));
  GetRgnBox(region, &header.rcBound);
  data->rdh = header;
  if (!r->rects.empty()) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(data) + sizeof header, r->rects.data(),
                r->rects.size() * sizeof(RECT));
  }
  return need;
}

std::vector<RECT> RegionRects(HRGN region) {
  const Region* r = detail::Find<Region>(region);
  return r == nullptr ? std::vector<RECT>{} : r->rects;
}

bool SetRect(RECT* rect, std::int32_t left, std::int32_t top, std::int32_t right,
             std::int32_t bottom) {
  if (rect == nullptr) return false;
  *rect = RECT{left, top, right, bottom};
  return true;
}

}  // namespace brevra::platform

// Brevra plants: leaf cards for levels of detail (see leaf_cards.h).
#include "brevra/plants/leaf_cards.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <queue>
#include <memory>
#include <utility>
#include <vector>

namespace brevra::detail {
namespace {

constexpr float kMaxEnlarge = 1.4f;
constexpr double kPi = 3.141592653589793;

std::size_t Triangles(const MeshPart& part) { return part.Indices.size() / 3; }

// The leaf discs of a part: its triangles grouped by the edges they share (a leaf disc is a fan
// about its centre), in the order the discs first appear. Edges, not vertices: the discs of one
// tuft may share their centre vertex, and each disc is a leaf of its own.
std::vector<std::vector<std::uint32_t>> Discs(const MeshPart& part) {
  std::vector<std::uint32_t> parent(Triangles(part));
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](std::uint32_t t) {
    while (parent[t] != t) t = parent[t] = parent[parent[t]];
    return t;
  };
  // Every edge with its triangle, sorted: the triangles of one edge side by side.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> edges;
  edges.reserve(part.Indices.size());
  for (std::uint32_t t = 0; t < Triangles(part); ++t) {
    for (int k = 0; k < 3; ++k) {
      std::uint64_t a = part.Indices[t * 3 + k], b = part.Indices[t * 3 + (k + 1) % 3];
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      edges.emplace_back(a << 32 | b, t);
    }
  }
  std::sort(edges.begin(), edges.end());
  for (std::size_t i = 1; i < edges.size(); ++i) {
    if (edges[i].first != edges[i - 1].first) continue;
    const std::uint32_t x = find(edges[i - 1].second), y = find(edges[i].second);
    if (x != y) parent[std::max(x, y)] = std::min(x, y);
  }
  std::vector<std::uint32_t> discOf(parent.size(), UINT32_MAX);
  std::vector<std::vector<std::uint32_t>> discs;
  for (std::uint32_t t = 0; t < Triangles(part); ++t) {
    const std::uint32_t root = find(t);
    if (discOf[root] == UINT32_MAX) {
      discOf[root] = static_cast<std::uint32_t>(discs.size());
      discs.emplace_back();
    }
    discs[discOf[root]].push_back(t);
  }
  return discs;
}

}  // namespace

// ---- The picture's cut-out ----
// What the alpha test keeps of the leaf picture at (u, v), the coordinates clamped to its edge
// (as a clamping sampler does; inside the picture it is the same either way). Without a
// picture every point is kept: the card's outline is the leaf.
struct LeafCut {
  const LeafCutout* leaf = nullptr;
  int reference = 0;  // an alpha above this passes

  bool Keeps(double u, double v) const {
    if (leaf == nullptr) return true;
    const int x = std::clamp(static_cast<int>(std::floor(u * leaf->Width)), 0, leaf->Width - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v * leaf->Height)), 0, leaf->Height - 1);
    return leaf->Alpha[static_cast<std::size_t>(y) * leaf->Width + x] > reference;
  }
  // True when nothing on the edge (0: v = 0, 1: v = 1, 2: u = 0, 3: u = 1) passes.
  bool Clear(int edge) const {
    const int n = edge < 2 ? leaf->Width : leaf->Height;
    for (int i = 0; i < n; ++i) {
      const double along = (i + 0.5) / n;
      const double u = edge < 2 ? along : edge - 2, v = edge < 2 ? edge : along;
      if (Keeps(u, v)) return false;
    }
    return true;
  }
};

// ---- A leaf card's new shape ----
// The leaf disc's picture is laid on its plane by an affine map of the texture coordinates (the
// centre at (0.5, 0.5), the rim on the picture's inscribed circle), so any shape in the disc's
// plane that holds that circle shows the whole picture, cut out by the alpha test as the disc
// was (the disc's outline lies inside the circle, and the leaf in the picture inside the
// outline). The quad: the square (0..1)^2, two triangles. The triangle: the equilateral one
// about the circle, one triangle, its sides reaching past the picture; where the sampler clamps
// to the picture's edge, what lies past it is the edge's texels, so the triangle stands with its
// base on the one edge the leaf may touch (its stem, say) and the three others must be clear.
struct LeafCard {
  MeshVertex corners[4];
  int count = 0;  // 3 or 4; 0: the disc could not be laid flat and stays as it is
  float wind[3];
  float centre[3];
};

namespace {

// The corners in the picture: the triangle with its base on `base` (as LeafCut::Clear numbers the
// edges), or the square when `base` < 0.
int Outline(int base, double (*uv)[2]) {
  if (base < 0) {
    const double square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::copy_n(&square[0][0], 8, &uv[0][0]);
    return 4;
  }
  const double half = std::sqrt(3.0) / 2;
  const double up[3][2] = {{0.5 - half, 0}, {0.5 + half, 0}, {0.5, 1.5}};  // base on v = 0
  for (int i = 0; i < 3; ++i) {
    double a = up[i][0], b = up[i][1];
    if (base == 1 || base == 3) b = 1 - b;
    if (base >= 2) std::swap(a, b);
    uv[i][0] = a;
    uv[i][1] = b;
  }
  return 3;
}

LeafCard CardOf(const MeshPart& part, const std::vector<std::uint32_t>& disc, int base) {
  LeafCard q;
  // Three vertices of the disc whose texture coordinates span the plane.
  std::vector<std::uint32_t> vs;
  for (std::uint32_t t : disc) {
    for (int k = 0; k < 3; ++k) vs.push_back(part.Indices[t * 3 + k]);
  }
  std::sort(vs.begin(), vs.end());
  vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
  const MeshVertex& a = part.Vertices[vs[0]];
  double best = 0;
  std::uint32_t bi = 0, ci = 0;
  for (std::size_t i = 1; i < vs.size(); ++i) {
    for (std::size_t j = i + 1; j < vs.size(); ++j) {
      const MeshVertex& b = part.Vertices[vs[i]];
      const MeshVertex& c = part.Vertices[vs[j]];
      const double det = (b.TexCoord[0] - a.TexCoord[0]) * (c.TexCoord[1] - a.TexCoord[1]) -
                         (c.TexCoord[0] - a.TexCoord[0]) * (b.TexCoord[1] - a.TexCoord[1]);
      if (std::abs(det) > best) best = std::abs(det), bi = vs[i], ci = vs[j];
    }
  }
  if (best < 1e-6) return q;
  const MeshVertex& b = part.Vertices[bi];
  const MeshVertex& c = part.Vertices[ci];
  // P(u, v) = A + (u - ua) Eu + (v - va) Ev, from the three vertices.
  const double du1 = b.TexCoord[0] - a.TexCoord[0], dv1 = b.TexCoord[1] - a.TexCoord[1];
  const double du2 = c.TexCoord[0] - a.TexCoord[0], dv2 = c.TexCoord[1] - a.TexCoord[1];
  const double det = du1 * dv2 - du2 * dv1;
  double eu[3], ev[3];
  for (int k = 0; k < 3; ++k) {
    const double d1 = b.Position[k] - a.Position[k], d2 = c.Position[k] - a.Position[k];
    eu[k] = (d1 * dv2 - d2 * dv1) / det;
    ev[k] = (d2 * du1 - d1 * du2) / det;
  }
  for (int k = 0; k < 3; ++k) {
    q.centre[k] = static_cast<float>(a.Position[k] + (0.5 - a.TexCoord[0]) * eu[k] +
                                     (0.5 - a.TexCoord[1]) * ev[k]);
  }
  double uv[4][2];
  q.count = Outline(base, uv);
  // The disc's winding in the picture, kept: its front stays its front.
  double winding = 0;
  for (std::uint32_t t : disc) {
    const float* p = part.Vertices[part.Indices[t * 3]].TexCoord;
    const float* r = part.Vertices[part.Indices[t * 3 + 1]].TexCoord;
    const float* s = part.Vertices[part.Indices[t * 3 + 2]].TexCoord;
    winding += (r[0] - p[0]) * (s[1] - p[1]) - (s[0] - p[0]) * (r[1] - p[1]);
  }
  if (winding < 0) std::reverse(uv, uv + q.count);
  for (int i = 0; i < q.count; ++i) {
    MeshVertex& v = q.corners[i];
    double radial[3], length = 0;
    for (int k = 0; k < 3; ++k) {
      radial[k] = (uv[i][0] - 0.5) * eu[k] + (uv[i][1] - 0.5) * ev[k];
      v.Position[k] = static_cast<float>(q.centre[k] + radial[k]);
      length += radial[k] * radial[k];
    }
    // In the leaf's plane, away from its centre, as the disc's rim normals are.
    length = std::sqrt(length);
    for (int k = 0; k < 3; ++k)
      v.Normal[k] = length > 0 ? static_cast<float>(radial[k] / length) : 0;
    v.TexCoord[0] = static_cast<float>(uv[i][0]);
    v.TexCoord[1] = static_cast<float>(uv[i][1]);
  }
  const bool hasWind = part.Wind.size() == part.Vertices.size() * 3;
  q.wind[0] = hasWind ? part.Wind[vs[0] * 3] : 0;
  q.wind[1] = hasWind ? part.Wind[vs[0] * 3 + 1] : 0;
  q.wind[2] = 1;  // the corners are as far from the stem as a leaf goes
  return q;
}

}  // namespace

// ---- Silhouettes, drawn in software ----
// The crown as seen from eight sides at the horizon, four at 35 degrees above and from overhead:
// orthographic, each view kRes pixels square, framed by the leaves' bounding sphere. A pixel is
// numbered across the views (view * kRes * kRes + row * kRes + column).
constexpr int kRes = 64;
constexpr int kViews = 13;
constexpr std::size_t kPixels = static_cast<std::size_t>(kViews) * kRes * kRes;

struct LeafViews {
  double right[kViews][3], up[kViews][3];
  double centre[3] = {0, 0, 0};
  double scale = 1;  // pixels per unit

  explicit LeafViews(const MeshPart& part) {
    int n = 0;
    auto add = [&](double azimuth, double elevation) {
      const double a = azimuth * kPi / 180, e = elevation * kPi / 180;
      const double forward[3] = {-std::cos(e) * std::sin(a), -std::sin(e),
                                 -std::cos(e) * std::cos(a)};
      const double r[3] = {std::cos(a), 0, -std::sin(a)};
      std::copy_n(r, 3, right[n]);
      up[n][0] = r[1] * forward[2] - r[2] * forward[1];
      up[n][1] = r[2] * forward[0] - r[0] * forward[2];
      up[n][2] = r[0] * forward[1] - r[1] * forward[0];
      ++n;
    };
    for (int i = 0; i < 8; ++i) add(45.0 * i, 0);
    for (int i = 0; i < 4; ++i) add(90.0 * i + 45, 35);
    add(0, 90);
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const MeshVertex& v : part.Vertices) {
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], static_cast<double>(v.Position[k]));
        hi[k] = std::max(hi[k], static_cast<double>(v.Position[k]));
      }
    }
    for (int k = 0; k < 3; ++k) centre[k] = (lo[k] + hi[k]) / 2;
    // Enlarged cards reach a little past the leaves' box.
    const double radius =
        0.5 * kMaxEnlarge * std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    scale = radius > 0 ? kRes / (2 * radius) : 1;
  }

  void Project(int view, const float* p, double* xy) const {
    const double d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
    xy[0] = (d[0] * right[view][0] + d[1] * right[view][1] + d[2] * right[view][2]) * scale +
            kRes / 2.0;
    xy[1] = (d[0] * up[view][0] + d[1] * up[view][1] + d[2] * up[view][2]) * scale + kRes / 2.0;
  }
};

namespace {

// A triangle's corner on the screen and in the picture.
struct Corner {
  double x, y, u, v;
};

// The pixels whose centres a triangle covers (either way round) and the cut-out keeps. The
// weights of the corners are linear across the screen: stepped along each row.
void Raster(int view, const Corner& a, const Corner& b, const Corner& c, const LeafCut& cut,
            std::vector<std::uint32_t>& out) {
  const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (std::abs(area) < 1e-12) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int x1 = std::min(kRes - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int y1 = std::min(kRes - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  if (x0 > x1 || y0 > y1) return;
  // The weight of the corner facing edge p-q at (x, y): dx * x + dy * y + at0.
  struct Weight {
    double dx, dy, at0;
  };
  auto weight = [&](const Corner& p, const Corner& q) {
    return Weight{-(q.y - p.y) / area, (q.x - p.x) / area,
                  ((q.y - p.y) * p.x - (q.x - p.x) * p.y) / area};
  };
  const Weight ka = weight(b, c), kb = weight(c, a), kc = weight(a, b);
  const std::uint32_t first = static_cast<std::uint32_t>(view * kRes * kRes);
  for (int y = y0; y <= y1; ++y) {
    const double px = x0 + 0.5, py = y + 0.5;
    double wa = ka.dx * px + ka.dy * py + ka.at0;
    double wb = kb.dx * px + kb.dy * py + kb.at0;
    double wc = kc.dx * px + kc.dy * py + kc.at0;
    for (int x = x0; x <= x1; ++x, wa += ka.dx, wb += kb.dx, wc += kc.dx) {
      if (wa < 0 || wb < 0 || wc < 0) continue;
      if (cut.leaf != nullptr &&
          !cut.Keeps(wa * a.u + wb * b.u + wc * c.u, wa * a.v + wb * b.v + wc * c.v))
        continue;
      out.push_back(first + static_cast<std::uint32_t>(y * kRes + x));
    }
  }
}

// What a leaf disc covers in every view.
void DiscPixels(const MeshPart& part, const std::vector<std::uint32_t>& disc,
                const LeafViews& frame, const LeafCut& cut, std::vector<std::uint32_t>& out) {
  out.clear();
  // The disc's vertices, each once.
  std::vector<std::uint32_t> vs;
  for (std::uint32_t t : disc) vs.insert(vs.end(), &part.Indices[t * 3], &part.Indices[t * 3] + 3);
  std::vector<std::uint32_t> sorted = vs;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (std::uint32_t& v : vs)
    v = static_cast<std::uint32_t>(std::lower_bound(sorted.begin(), sorted.end(), v) -
                                   sorted.begin());
  std::vector<Corner> corners(sorted.size());
  for (int view = 0; view < kViews; ++view) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const MeshVertex& v = part.Vertices[sorted[i]];
      double xy[2];
      frame.Project(view, v.Position, xy);
      corners[i] = {xy[0], xy[1], v.TexCoord[0], v.TexCoord[1]};
    }
    for (std::size_t t = 0; t + 2 < vs.size(); t += 3)
      Raster(view, corners[vs[t]], corners[vs[t + 1]], corners[vs[t + 2]], cut, out);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// What a card covers in every view, enlarged `enlarge` times about its centre.
void CardPixels(const LeafCard& card, double enlarge, const LeafViews& frame, const LeafCut& cut,
                std::vector<std::uint32_t>& out) {
  out.clear();
  for (int view = 0; view < kViews; ++view) {
    double middle[2];
    frame.Project(view, card.centre, middle);
    Corner c[4];
    for (int k = 0; k < card.count; ++k) {
      double xy[2];
      frame.Project(view, card.corners[k].Position, xy);
      c[k] = {middle[0] + (xy[0] - middle[0]) * enlarge, middle[1] + (xy[1] - middle[1]) * enlarge,
              card.corners[k].TexCoord[0], card.corners[k].TexCoord[1]};
    }
    Raster(view, c[0], c[1], c[2], cut, out);
    if (card.count == 4) Raster(view, c[0], c[2], c[3], cut, out);
  }
}

// `fit` of the discs that cover most of the crown's silhouette: each next one the disc that adds
// most to what those taken cover (ties to the earlier disc); what each covers is `pixels`.
std::vector<std::size_t> MostSeen(const std::vector<std::vector<std::uint32_t>>& pixels,
                                  std::size_t fit) {
  std::vector<std::uint8_t> taken(kPixels, 0);
  auto gain = [&](std::size_t c) {
    std::size_t n = 0;
    for (std::uint32_t p : pixels[c]) n += taken[p] == 0;
    return n;
  };
  // Gains only fall as discs are taken, so a disc's old gain bounds its new one.
  std::priority_queue<std::pair<std::size_t, std::size_t>> queue;  // (gain, ~disc)
  for (std::size_t c = 0; c < pixels.size(); ++c) queue.emplace(pixels[c].size(), ~c);
  std::vector<std::size_t> chosen;
  while (chosen.size() < fit && !queue.empty()) {
    const std::size_t c = ~queue.top().second;
    queue.pop();
    const std::size_t now = gain(c);
    if (!queue.empty() && now < queue.top().first) {
      queue.emplace(now, ~c);
      continue;
    }
    chosen.push_back(c);
    for (std::uint32_t p : pixels[c]) taken[p] = 1;
  }
  std::sort(chosen.begin(), chosen.end());  // the files keep the leaves' own order
  return chosen;
}

}  // namespace

LeafCards::LeafCards(const MeshPart& Leaves, const LeafCutout& Leaf) : leaves_(Leaves) {
  if (Leaf.Width > 0 && Leaf.Height > 0 &&
      Leaf.Alpha.size() == static_cast<std::size_t>(Leaf.Width) * Leaf.Height) {
    cutout_ = Leaf;
    cut_ = true;
  }
  const LeafCut cut = MakeCut();
  // Triangles where the picture allows, quads otherwise.
  for (int edge = 0; cut.leaf != nullptr && edge < 4 && base_ < 0; ++edge) {
    bool clear = true;
    for (int other = 0; other < 4; ++other) clear = clear && (other == edge || cut.Clear(other));
    if (clear) base_ = edge;
  }
  discs_ = Discs(leaves_);
  cards_.reserve(discs_.size());
  for (const auto& disc : discs_) cards_.push_back(CardOf(leaves_, disc, base_));
}

LeafCards::~LeafCards() = default;

LeafCut LeafCards::MakeCut() const {
  LeafCut cut;
  if (cut_) {
    cut.leaf = &cutout_;
    cut.reference = static_cast<int>(std::floor(std::max(0.0f, leaves_.AlphaCutoff) * 255));
  }
  return cut;
}

MeshPart LeafCards::Thin(std::size_t Budget) {
  const MeshPart& part = leaves_;
  const LeafCut cut = MakeCut();
  // A disc that cannot be laid flat stays as it is, first in the budget.
  std::size_t left = Budget;
  std::vector<std::size_t> flat;
  for (std::size_t c = 0; c < discs_.size(); ++c) {
    if (cards_[c].count > 0) {
      flat.push_back(c);
    } else {
      left -= std::min(left, discs_[c].size());
    }
  }
  const std::size_t each = base_ >= 0 ? 1 : 2;
  const std::size_t fit = std::min(flat.size(), left / each);
  std::vector<std::size_t> kept = flat;
  float enlarge = 1;
  if (fit < flat.size()) {
    // What each card covers and the full crown's silhouette, once for every level.
    if (!frame_) {
      frame_ = std::make_unique<LeafViews>(part);
      pixels_.resize(flat.size());
      full_.assign(kPixels, 0);
      for (std::size_t i = 0; i < flat.size(); ++i) {
        // With the cut-out a card shows just what its disc does (the leaf lies inside the
        // disc's outline), in one or two triangles for the disc's sixteen.
        if (cut.leaf != nullptr) {
          CardPixels(cards_[flat[i]], 1.0, *frame_, cut, pixels_[i]);
          std::sort(pixels_[i].begin(), pixels_[i].end());
          pixels_[i].erase(std::unique(pixels_[i].begin(), pixels_[i].end()), pixels_[i].end());
        } else {
          DiscPixels(part, discs_[flat[i]], *frame_, cut, pixels_[i]);
        }
        for (std::uint32_t p : pixels_[i]) full_[p] = 1;
      }
    }
    kept.clear();
    for (std::size_t i : MostSeen(pixels_, fit)) kept.push_back(flat[i]);
    // The enlargement, in steps of 0.05 up to 1.4, that leaves the fewest pixels different:
    // tried in steps of 0.1, then beside the best of those.
    std::vector<std::uint8_t> covered(kPixels);
    std::vector<std::uint32_t> scratch;
    auto differ = [&](int step) {
      std::fill(covered.begin(), covered.end(), 0);
      for (std::size_t c : kept) {
        CardPixels(cards_[c], 1.0 + 0.05 * step, *frame_, cut, scratch);
        for (std::uint32_t p : scratch) covered[p] = 1;
      }
      std::size_t n = 0;
      for (std::size_t p = 0; p < kPixels; ++p) n += full_[p] != covered[p];
      return n;
    };
    const int steps = static_cast<int>(std::lround((kMaxEnlarge - 1) / 0.05));
    std::vector<std::size_t> tried(steps + 1, SIZE_MAX);
    for (int step = 0; step <= steps; step += 2) tried[step] = differ(step);
    int best = 0;
    for (int step = 0; step <= steps; step += 2) best = tried[step] < tried[best] ? step : best;
    for (const int step : {best - 1, best + 1}) {
      if (step >= 0 && step <= steps) tried[step] = differ(step);
    }
    for (int step = 0; step <= steps; ++step) best = tried[step] < tried[best] ? step : best;
    enlarge = static_cast<float>(1.0 + 0.05 * best);
  }
  std::vector<char> keep(discs_.size(), 0);
  for (std::size_t c = 0; c < discs_.size(); ++c) keep[c] = cards_[c].count == 0;
  for (std::size_t c : kept) keep[c] = 1;

  MeshPart out = part;
  out.Vertices.clear();
  out.Indices.clear();
  out.Wind.clear();
  out.ClampTexture = part.ClampTexture || base_ >= 0;
  const bool hasWind = part.Wind.size() == part.Vertices.size() * 3;
  for (std::size_t c = 0; c < discs_.size(); ++c) {
    if (!keep[c]) continue;
    const LeafCard& q = cards_[c];
    if (q.count == 0) {
      for (std::uint32_t t : discs_[c]) {
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t v = part.Indices[t * 3 + k];
          out.Indices.push_back(static_cast<std::uint32_t>(out.Vertices.size()));
          out.Vertices.push_back(part.Vertices[v]);
          if (hasWind)
            out.Wind.insert(out.Wind.end(), part.Wind.begin() + v * 3,
                            part.Wind.begin() + v * 3 + 3);
        }
      }
      continue;
    }
    const auto first = static_cast<std::uint32_t>(out.Vertices.size());
    for (int i = 0; i < q.count; ++i) {
      MeshVertex v = q.corners[i];
      for (int k = 0; k < 3; ++k)
        v.Position[k] = q.centre[k] + (v.Position[k] - q.centre[k]) * enlarge;
      out.Vertices.push_back(v);
      if (hasWind) out.Wind.insert(out.Wind.end(), q.wind, q.wind + 3);
    }
    for (int i = 2; i < q.count; ++i) {
      out.Indices.push_back(first);
      out.Indices.push_back(first + i - 1);
      out.Indices.push_back(first + i);
    }
  }
  return out;
}

}  // namespace brevra::detail

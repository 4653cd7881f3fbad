// Brevra plants: levels of detail (see levels.h).
#include "brevra/plants/levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string>

#include "brevra/plants/leaf_cards.h"

#if BREVRA_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>  // Required for: meshopt_simplify
#endif

namespace brevra {
namespace {

constexpr float kShares[] = {1.0f, 0.5f, 0.2f, 0.05f};
constexpr float kCoverage[] = {0.5f, 0.25f, 0.1f, 0.04f};

std::size_t Triangles(const MeshPart& part) { return part.Indices.size() / 3; }

// A part with only the vertices its triangles use, in the order they are first used.
void Compact(MeshPart& part) {
  std::vector<std::uint32_t> remap(part.Vertices.size(), UINT32_MAX);
  std::vector<MeshVertex> vertices;
  std::vector<float> wind;
  const bool hasWind = part.Wind.size() == part.Vertices.size() * 3;
  for (std::uint32_t& index : part.Indices) {
    if (remap[index] == UINT32_MAX) {
      remap[index] = static_cast<std::uint32_t>(vertices.size());
      vertices.push_back(part.Vertices[index]);
      if (hasWind)
        wind.insert(wind.end(), part.Wind.begin() + index * 3, part.Wind.begin() + index * 3 + 3);
    }
    index = remap[index];
  }
  part.Vertices = std::move(vertices);
  if (hasWind) part.Wind = std::move(wind);
}

// The bark's tubes are drawn ring by ring, each ring a strip with its texture's second
// coordinate starting again from 0 (the bark picture repeats up the tube), so every ring's edge
// is a texture seam: to the simplifier, which sees only positions and locks the borders it
// finds, nothing could collapse. The seams are guarded here instead: vertices that are one
// point on the surface (the same place, normal, first texture coordinate and wind data) become
// one, with the second coordinate made continuous up the tube (each strip's coordinates shifted
// so that they agree where strips meet: the picture still repeats as before). What stays apart
// is a true seam, where the first coordinate wraps round the tube, and the tubes' open ends:
// there the simplifier's borders are, locked.
void WeldRings(MeshPart& part) {
  const bool hasWind = part.Wind.size() == part.Vertices.size() * 3;
  // The strips: triangles joined by shared vertices, as drawn.
  std::vector<std::uint32_t> strip(part.Vertices.size());
  std::iota(strip.begin(), strip.end(), 0u);
  auto find = [&](std::uint32_t v) {
    while (strip[v] != v) v = strip[v] = strip[strip[v]];
    return v;
  };
  for (std::size_t t = 0; t < Triangles(part); ++t) {
    const std::uint32_t a = find(part.Indices[t * 3]);
    for (int k = 1; k < 3; ++k) {
      const std::uint32_t b = find(part.Indices[t * 3 + k]);
      if (a != b) strip[b] = a;
    }
  }
  // One point: place, normal, first coordinate and wind the same, but for rounding (a ring's
  // lower edge and the next ring's upper edge are worked out along different ways). Values are
  // compared on a grid: a millionth of the part's size for places.
  float lo = INFINITY, hi = -INFINITY;
  for (const MeshVertex& x : part.Vertices) {
    for (float c : x.Position) {
      lo = std::min(lo, c);
      hi = std::max(hi, c);
    }
  }
  const double grid = std::max(1e-6 * (hi - lo), 1e-12);
  using Key = std::array<std::int64_t, 10>;
  auto cell = [](double value, double step) {
    return static_cast<std::int64_t>(std::llround(value / step));
  };
  std::map<Key, std::uint32_t> points;
  std::vector<std::uint32_t> pointOf(part.Vertices.size());
  std::vector<std::vector<std::uint32_t>> members;
  for (std::uint32_t v = 0; v < part.Vertices.size(); ++v) {
    const MeshVertex& x = part.Vertices[v];
    const float* w = hasWind ? &part.Wind[v * 3] : nullptr;
    const Key key = {cell(x.Position[0], grid), cell(x.Position[1], grid),
                     cell(x.Position[2], grid), cell(x.Normal[0], 1e-5),
                     cell(x.Normal[1], 1e-5),   cell(x.Normal[2], 1e-5),
                     cell(x.TexCoord[0], 1e-5), w ? cell(w[0], 1e-5) : 0,
                     w ? cell(w[1], 1e-6) : 0,  w ? cell(w[2], 1e-5) : 0};
    const auto [it, added] = points.emplace(key, static_cast<std::uint32_t>(members.size()));
    if (added) members.emplace_back();
    members[it->second].push_back(v);
    pointOf[v] = it->second;
  }
  // Each strip's shift of the second coordinate, spread from strip to strip through the points
  // they share.
  std::vector<float> shift(part.Vertices.size(), 0.0f);
  std::vector<char> known(part.Vertices.size(), 0);
  std::vector<std::vector<std::uint32_t>> pointsOfStrip(part.Vertices.size());
  for (std::uint32_t p = 0; p < members.size(); ++p) {
    for (std::uint32_t v : members[p]) pointsOfStrip[find(v)].push_back(p);
  }
  for (std::uint32_t start = 0; start < part.Vertices.size(); ++start) {
    if (find(start) != start || known[start]) continue;
    known[start] = 1;
    std::vector<std::uint32_t> todo = {start};
    while (!todo.empty()) {
      const std::uint32_t s = todo.back();
      todo.pop_back();
      for (std::uint32_t p : pointsOfStrip[s]) {
        float at = 0;
        for (std::uint32_t v : members[p]) {
          if (find(v) == s) at = part.Vertices[v].TexCoord[1] + shift[s];
        }
        for (std::uint32_t v : members[p]) {
          const std::uint32_t other = find(v);
          if (known[other]) continue;
          known[other] = 1;
          shift[other] = at - part.Vertices[v].TexCoord[1];
          todo.push_back(other);
        }
      }
    }
  }
  // The welded part.
  std::vector<MeshVertex> vertices(members.size());
  std::vector<float> wind(hasWind ? members.size() * 3 : 0);
  for (std::uint32_t p = 0; p < members.size(); ++p) {
    const std::uint32_t v = members[p][0];
    vertices[p] = part.Vertices[v];
    vertices[p].TexCoord[1] = part.Vertices[v].TexCoord[1] + shift[find(v)];
    if (hasWind) std::copy_n(part.Wind.begin() + v * 3, 3, wind.begin() + p * 3);
  }
  for (std::uint32_t& index : part.Indices) index = pointOf[index];
  part.Vertices = std::move(vertices);
  part.Wind = std::move(wind);
}

// Drops the bark's pieces (its tubes, as welded) thinner than `width`: a tube's thickness is
// taken as its surface over pi times its length, the length as its box's diagonal (a bent tube
// is longer, so it is taken as thicker than it is and kept).
void DropThin(MeshPart& part, double width) {
  std::vector<std::uint32_t> parent(part.Vertices.size());
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](std::uint32_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (std::size_t t = 0; t < Triangles(part); ++t) {
    const std::uint32_t a = find(part.Indices[t * 3]);
    for (int k = 1; k < 3; ++k) {
      const std::uint32_t b = find(part.Indices[t * 3 + k]);
      if (a != b) parent[b] = a;
    }
  }
  struct Piece {
    double area = 0;
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  };
  std::map<std::uint32_t, Piece> pieces;
  for (std::size_t t = 0; t < Triangles(part); ++t) {
    const float* p[3];
    for (int k = 0; k < 3; ++k) p[k] = part.Vertices[part.Indices[t * 3 + k]].Position;
    Piece& piece = pieces[find(part.Indices[t * 3])];
    const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    piece.area += 0.5 * std::hypot(e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                   e1[0] * e2[1] - e1[1] * e2[0]);
    for (int k = 0; k < 3; ++k) {
      for (int a = 0; a < 3; ++a) {
        piece.lo[a] = std::min(piece.lo[a], p[k][a]);
        piece.hi[a] = std::max(piece.hi[a], p[k][a]);
      }
    }
  }
  std::vector<std::uint32_t> kept;
  for (std::size_t t = 0; t < Triangles(part); ++t) {
    const Piece& piece = pieces[find(part.Indices[t * 3])];
    const double length =
        std::hypot(piece.hi[0] - piece.lo[0], piece.hi[1] - piece.lo[1], piece.hi[2] - piece.lo[2]);
    if (length > 0 && piece.area / (3.141592653589793 * length) < width) continue;
    kept.insert(kept.end(), part.Indices.begin() + t * 3, part.Indices.begin() + t * 3 + 3);
  }
  part.Indices = std::move(kept);
}

// The bark with about `share` of its triangles, its pieces thinner than `width` dropped first:
// edges collapse, open borders stay.
void SimplifyBark(MeshPart& part, float share, double width) {
#if BREVRA_HAVE_MESHOPTIMIZER
  WeldRings(part);
  DropThin(part, width);
  const std::size_t target = static_cast<std::size_t>(std::floor(Triangles(part) * share)) * 3;
  std::vector<std::uint32_t> out(part.Indices.size());
  float error = 0;
  const std::size_t n = meshopt_simplify(
      out.data(), part.Indices.data(), part.Indices.size(), part.Vertices.data()->Position,
      part.Vertices.size(), sizeof(MeshVertex), target, 1.0f, meshopt_SimplifyLockBorder, &error);
  out.resize(n);
  part.Indices = std::move(out);
  Compact(part);
#else
  static_cast<void>(part);
  static_cast<void>(share);
  static_cast<void>(width);
#endif
}

}  // namespace

bool PlantLevelsAvailable() { return BREVRA_HAVE_MESHOPTIMIZER != 0; }

std::vector<PlantLevel> MakePlantLevels(const Mesh& Full, const LeafCutout& Leaf) {
  std::size_t total = 0;
  for (const MeshPart& part : Full.Parts) total += Triangles(part);
  float lo = INFINITY, hi = -INFINITY;
  for (const MeshPart& part : Full.Parts) {
    for (const MeshVertex& v : part.Vertices) {
      lo = std::min(lo, v.Position[1]);
      hi = std::max(hi, v.Position[1]);
    }
  }
  const double height = hi > lo ? hi - lo : 0;
  const std::string base = Full.Name.empty() ? std::string("plant") : Full.Name;
  std::vector<PlantLevel> levels;
  std::vector<std::unique_ptr<detail::LeafCards>> cards(Full.Parts.size());
  const int count = PlantLevelsAvailable() ? 4 : 1;
  for (int l = 0; l < count; ++l) {
    PlantLevel level;
    level.Plant = Full;
    level.Plant.Name = base + "_LOD" + std::to_string(l);
    level.ScreenCoverage = kCoverage[l];
    level.TargetShare = kShares[l];
    if (l > 0) {
      // Two pixels where the level first shows, on a screen of 1080 rows: thinner bark is a
      // twig inside the crown or a hair in front of it.
      const double thin = 2 * height / (kCoverage[l - 1] * 1080.0);
      // The bark first; the leaves then take what is left of the level's budget.
      std::size_t budget = static_cast<std::size_t>(std::floor(total * kShares[l]));
      for (MeshPart& part : level.Plant.Parts) {
        if (part.Name == "leaves") continue;
        if (part.Name == "bark") SimplifyBark(part, kShares[l], thin);
        budget -= std::min(budget, Triangles(part));
      }
      for (std::size_t p = 0; p < level.Plant.Parts.size(); ++p) {
        if (level.Plant.Parts[p].Name != "leaves") continue;
        if (!cards[p]) cards[p] = std::make_unique<detail::LeafCards>(Full.Parts[p], Leaf);
        level.Plant.Parts[p] = cards[p]->Thin(budget);
      }
    }
    std::size_t kept = 0;
    for (const MeshPart& part : level.Plant.Parts) kept += Triangles(part);
    level.Share = total > 0 ? static_cast<float>(kept) / static_cast<float>(total) : 1.0f;
    levels.push_back(std::move(level));
  }
  return levels;
}

}  // namespace brevra

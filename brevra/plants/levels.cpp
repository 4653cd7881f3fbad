// Brevra plants: levels of detail (see levels.h).
#include "brevra/plants/levels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <string>

#if BREVRA_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>  // Required for: meshopt_simplify
#endif

namespace brevra {
namespace {

constexpr float kShares[] = {1.0f, 0.5f, 0.2f, 0.05f};
constexpr float kCoverage[] = {0.5f, 0.25f, 0.1f, 0.04f};
constexpr float kMaxEnlarge = 1.4f;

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

// The bark with about `share` of its triangles: edges collapse, open borders stay.
void SimplifyBark(MeshPart& part, float share) {
#if BREVRA_HAVE_MESHOPTIMIZER
  WeldRings(part);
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
#endif
}

// The leaf cards of a part: its triangles grouped by the vertices they share (a leaf disc's
// triangles share its rim), in the order the cards first appear.
std::vector<std::vector<std::size_t>> Cards(const MeshPart& part) {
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
  std::vector<std::uint32_t> cardOf(part.Vertices.size(), UINT32_MAX);
  std::vector<std::vector<std::size_t>> cards;
  for (std::size_t t = 0; t < Triangles(part); ++t) {
    const std::uint32_t root = find(part.Indices[t * 3]);
    if (cardOf[root] == UINT32_MAX) {
      cardOf[root] = static_cast<std::uint32_t>(cards.size());
      cards.emplace_back();
    }
    cards[cardOf[root]].push_back(t);
  }
  return cards;
}

// The leaves with `keep` of their cards and at most `budget` triangles, spread evenly (the card
// of number i stays when the fractional part of i times the golden ratio falls below `keep`:
// consecutive cards, which hang together in one tuft, are kept or dropped apart; whole cards are
// dropped from the end while the budget is passed), the survivors enlarged about their centre.
void ThinLeaves(MeshPart& part, float keep, std::size_t budget) {
  keep = std::clamp(keep, 0.0f, 1.0f);
  const float enlarge = std::min(kMaxEnlarge, keep > 0 ? 1.0f / std::sqrt(keep) : kMaxEnlarge);
  const auto cards = Cards(part);
  std::vector<std::size_t> kept;
  std::size_t triangles = 0;
  constexpr double kGolden = 0.6180339887498949;
  for (std::size_t c = 0; c < cards.size(); ++c) {
    if (std::fmod(static_cast<double>(c) * kGolden, 1.0) >= keep) continue;
    kept.push_back(c);
    triangles += cards[c].size();
  }
  while (!kept.empty() && triangles > budget) {
    triangles -= cards[kept.back()].size();
    kept.pop_back();
  }
  std::vector<std::uint32_t> indices;
  std::vector<char> moved(part.Vertices.size(), 0);
  for (const std::size_t c : kept) {
    // The card's centre: the middle of its corners' box.
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::size_t t : cards[c]) {
      for (int k = 0; k < 3; ++k) {
        const float* p = part.Vertices[part.Indices[t * 3 + k]].Position;
        for (int a = 0; a < 3; ++a) {
          lo[a] = std::min(lo[a], p[a]);
          hi[a] = std::max(hi[a], p[a]);
        }
      }
    }
    for (std::size_t t : cards[c]) {
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = part.Indices[t * 3 + k];
        indices.push_back(v);
        if (moved[v] || enlarge == 1.0f) continue;
        moved[v] = 1;
        float* p = part.Vertices[v].Position;
        for (int a = 0; a < 3; ++a) {
          const float centre = (lo[a] + hi[a]) / 2;
          p[a] = centre + (p[a] - centre) * enlarge;
        }
      }
    }
  }
  part.Indices = std::move(indices);
  Compact(part);
}

}  // namespace

bool PlantLevelsAvailable() { return BREVRA_HAVE_MESHOPTIMIZER != 0; }

std::vector<PlantLevel> MakePlantLevels(const Mesh& Full) {
  std::size_t total = 0, leafTriangles = 0;
  for (const MeshPart& part : Full.Parts) {
    total += Triangles(part);
    if (part.Name == "leaves") leafTriangles += Triangles(part);
  }
  const std::string base = Full.Name.empty() ? std::string("plant") : Full.Name;
  std::vector<PlantLevel> levels;
  const int count = PlantLevelsAvailable() ? 4 : 1;
  for (int l = 0; l < count; ++l) {
    PlantLevel level;
    level.Plant = Full;
    level.Plant.Name = base + "_LOD" + std::to_string(l);
    level.ScreenCoverage = kCoverage[l];
    level.TargetShare = kShares[l];
    if (l > 0) {
      // The bark first; the leaves then take what is left of the level's budget.
      std::size_t budget = static_cast<std::size_t>(std::floor(total * kShares[l]));
      for (MeshPart& part : level.Plant.Parts) {
        if (part.Name == "leaves") continue;
        if (part.Name == "bark") SimplifyBark(part, kShares[l]);
        budget -= std::min(budget, Triangles(part));
      }
      for (MeshPart& part : level.Plant.Parts) {
        if (part.Name != "leaves" || leafTriangles == 0) continue;
        ThinLeaves(part, static_cast<float>(budget) / static_cast<float>(leafTriangles), budget);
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

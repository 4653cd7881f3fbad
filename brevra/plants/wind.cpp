// The wind's motion of a grown plant on the CPU: see wind.h for the formulas.
#include "brevra/plants/wind.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brevra {

// Copies the mesh, takes its height as the span of vertex y over every part, then moves each
// vertex of a part holding three wind numbers per vertex: a lean downwind scaled by b squared and
// a slow swing, plus a flutter along its normal.
Mesh MeshInWind(const Mesh& M, float Time, const WindSettings& Wind) {
  constexpr float kTwoPi = 6.28318530717958647692f;
  Mesh moved = M;
  float low = std::numeric_limits<float>::infinity(), high = -low;
  for (const MeshPart& part : M.Parts) {
    for (const MeshVertex& v : part.Vertices) {
      low = std::min(low, v.Position[1]);
      high = std::max(high, v.Position[1]);
    }
  }
  // Catches a mesh with no vertices, where low stays infinite and high negative; the copy comes
  // back unmoved.
  if (!(high >= low)) return moved;
  const float height = high - low;
  float dx = Wind.DirectionX, dz = Wind.DirectionZ;
  const float length = std::sqrt(dx * dx + dz * dz);
  // A zero direction leaves dx and dz at zero: no lean, but the leaves still flutter.
  if (length > 0) {
    dx /= length;
    dz /= length;
  }
  const float sway = Wind.Sway * height, flutter = Wind.Flutter * height;
  for (MeshPart& part : moved.Parts) {
    // A part whose wind array is not three floats per vertex keeps its vertices where they are.
    if (part.Wind.size() != part.Vertices.size() * 3) continue;
    for (std::size_t i = 0; i < part.Vertices.size(); ++i) {
      const float b = part.Wind[i * 3], p = part.Wind[i * 3 + 1], f = part.Wind[i * 3 + 2];
      MeshVertex& v = part.Vertices[i];
      // s runs from 0.2 to 1.0, so the lean never turns upwind.
      const float s = 0.6f + 0.4f * std::sin(kTwoPi * (0.5f * Time + p));
      const float lean = sway * b * b * s;
      const float rim = flutter * f * std::sin(kTwoPi * (2.0f * Time + p + f));
      v.Position[0] += dx * lean + v.Normal[0] * rim;
      v.Position[1] += v.Normal[1] * rim;
      v.Position[2] += dz * lean + v.Normal[2] * rim;
    }
  }
  return moved;
}

}  // namespace brevra

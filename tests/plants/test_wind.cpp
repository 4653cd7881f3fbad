// The wind's motion of a grown plant (MeshInWind) on the demo's bush and a tree: what stays
// still, which way things move and how far, the loop an engine can rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "brevra/plants/plant.h"
#include "brevra/plants/wind.h"

namespace brevra {
namespace {

struct Extent {
  float low = std::numeric_limits<float>::infinity(), high = -low;
  float Height() const { return high - low; }
};

Extent HeightOf(const Mesh& m) {
  Extent e;
  for (const MeshPart& part : m.Parts) {
    for (const MeshVertex& v : part.Vertices) {
      e.low = std::min(e.low, v.Position[1]);
      e.high = std::max(e.high, v.Position[1]);
    }
  }
  return e;
}

// Calls `check(part, i, before, after, b, p, f)` for every vertex of every part.
template <typename Check>
void EachVertex(const Mesh& before, const Mesh& after, Check check) {
  ASSERT_EQ(before.Parts.size(), after.Parts.size());
  for (std::size_t p = 0; p < before.Parts.size(); ++p) {
    const MeshPart& a = before.Parts[p];
    const MeshPart& b = after.Parts[p];
    ASSERT_EQ(a.Vertices.size(), b.Vertices.size());
    ASSERT_EQ(a.Wind.size(), a.Vertices.size() * 3);
    for (std::size_t i = 0; i < a.Vertices.size(); ++i) {
      check(a, a.Vertices[i], b.Vertices[i], a.Wind[i * 3], a.Wind[i * 3 + 1], a.Wind[i * 3 + 2]);
    }
  }
}

class Wind : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    plant_ = GrowPlant(FindPlantPreset(GetParam())->Plant, 2);
    height_ = HeightOf(plant_).Height();
    ASSERT_GT(height_, 0);
  }
  Mesh plant_;
  float height_ = 0;
};

// Sway alone: every vertex moves along the wind, downwind only, by S b^2 times 0.2 to 1; the
// trunk's foot stays; the farthest tips lean between a fifth of S and S.
TEST_P(Wind, SwayLeansDownwindByTheSquareOfTheBendWeight) {
  const WindSettings sway{0.05f, 0, 3, 4};  // direction (0.6, 0.8), made unit length
  const float s = 0.05f * height_;
  for (const float t : {0.0f, 0.37f, 1.25f, 7.9f}) {
    const Mesh moved = MeshInWind(plant_, t, sway);
    float farthest = 0;
    EachVertex(
        plant_, moved,
        [&](const MeshPart&, const MeshVertex& a, const MeshVertex& b, float bend, float, float) {
          const float dx = b.Position[0] - a.Position[0], dy = b.Position[1] - a.Position[1],
                      dz = b.Position[2] - a.Position[2];
          EXPECT_EQ(dy, 0);
          const float along = dx * 0.6f + dz * 0.8f;
          EXPECT_NEAR(dx * 0.8f - dz * 0.6f, 0, 1e-4f * height_);  // nothing across the wind
          EXPECT_GE(along, 0.2f * s * bend * bend - 1e-4f * height_);
          EXPECT_LE(along, s * bend * bend + 1e-4f * height_);
          if (bend == 0) {
            EXPECT_EQ(along, 0);
          }
          farthest = std::max(farthest, along);
        });
    EXPECT_GE(farthest, 0.2f * s * 0.999f) << "t " << t;
  }
}

// Flutter alone: the bark and each leaf's stem stay; a leaf's rim moves along its normal by at
// most F.
TEST_P(Wind, FlutterMovesTheLeavesRimsAlongTheirNormals) {
  const WindSettings flutter{0, 0.01f, 1, 0};
  const float f = 0.01f * height_;
  const Mesh moved = MeshInWind(plant_, 0.3f, flutter);
  std::size_t rims = 0, rimsMoved = 0;
  EachVertex(plant_, moved,
             [&](const MeshPart& part, const MeshVertex& a, const MeshVertex& b, float, float,
                 float weight) {
               float d[3], along = 0;
               for (int k = 0; k < 3; ++k) {
                 d[k] = b.Position[k] - a.Position[k];
                 along += d[k] * a.Normal[k];
               }
               const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
               if (part.AlphaCutoff < 0 || weight == 0) {
                 EXPECT_EQ(length, 0);
                 return;
               }
               EXPECT_LE(length, f * weight * 1.0001f);
               EXPECT_NEAR(std::abs(along), length, 1e-5f * height_);
               ++rims;
               if (length > 0.1f * f) ++rimsMoved;
             });
  EXPECT_GT(rims, 0u);
  EXPECT_GT(rimsMoved, rims / 2);
}

// The motion loops every two seconds (the sway's period; the flutter's is half a second), so an
// engine may keep its time modulo 2.
TEST_P(Wind, TheMotionRepeatsEveryTwoSeconds) {
  const Mesh a = MeshInWind(plant_, 0.8f), b = MeshInWind(plant_, 2.8f),
             c = MeshInWind(plant_, 1.3f);
  float same = 0, other = 0;
  EachVertex(a, b,
             [&](const MeshPart&, const MeshVertex& x, const MeshVertex& y, float, float, float) {
               for (int k = 0; k < 3; ++k)
                 same = std::max(same, std::abs(x.Position[k] - y.Position[k]));
             });
  EachVertex(a, c,
             [&](const MeshPart&, const MeshVertex& x, const MeshVertex& y, float, float, float) {
               for (int k = 0; k < 3; ++k)
                 other = std::max(other, std::abs(x.Position[k] - y.Position[k]));
             });
  EXPECT_LT(same, 1e-4f * height_);
  EXPECT_GT(other, 0.01f * height_);
}

INSTANTIATE_TEST_SUITE_P(Plants, Wind, ::testing::Values("demo", "tree"));

// What has no wind, or no way to blow, stays as it is.
TEST(WindWithout, DataDirectionOrVerticesTheMeshIsUnchanged) {
  const Mesh still = GrowPlant(FindPlantPreset("demo")->Plant, 1, false);
  const Mesh windy = GrowPlant(FindPlantPreset("demo")->Plant, 1);
  struct Case {
    const char* what;
    const Mesh& mesh;
    WindSettings wind;
  } cases[] = {
      {"a mesh without wind data", still, {}},
      {"no direction and no flutter", windy, {0.05f, 0, 0, 0}},
      {"no sway and no flutter", windy, {0, 0, 1, 0}},
      {"an empty mesh", Mesh{}, {}},
  };
  for (const Case& c : cases) {
    const Mesh moved = MeshInWind(c.mesh, 0.6f, c.wind);
    ASSERT_EQ(moved.Parts.size(), c.mesh.Parts.size()) << c.what;
    for (std::size_t p = 0; p < moved.Parts.size(); ++p) {
      ASSERT_EQ(moved.Parts[p].Vertices.size(), c.mesh.Parts[p].Vertices.size());
      for (std::size_t i = 0; i < moved.Parts[p].Vertices.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
          ASSERT_EQ(moved.Parts[p].Vertices[i].Position[k], c.mesh.Parts[p].Vertices[i].Position[k])
              << c.what;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brevra

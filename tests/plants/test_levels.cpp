// Levels of detail of grown plants: triangle budgets, attributes kept, leaf cards, and
// silhouettes that agree with level 0's at the screen size where each level starts to show
// (drawn with the library's own GL).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "brevra/plants/levels.h"
#include "brevra/plants/plant.h"
#include "tests/plants/silhouette.h"

namespace brevra {
namespace {

constexpr int kScreenHeight = 1080;  // a screen of 1080 rows

std::size_t Count(const Mesh& m) { return MeshTriangleCount(m); }

const MeshPart& PartNamed(const Mesh& m, const std::string& name) {
  for (const MeshPart& part : m.Parts) {
    if (part.Name == name) return part;
  }
  ADD_FAILURE() << "no part " << name;
  return m.Parts.front();
}

// The demo's leaf picture (made by the build in bin/) and its cut-out.
const test::Picture& Leaf() {
  static const test::Picture leaf = test::LeafPicture(BREVRA_BINARY_DIR "/bin/acacia.tga");
  return leaf;
}

LeafCutout CutoutOf(const test::Picture& picture) {
  LeafCutout cutout;
  cutout.Width = picture.width;
  cutout.Height = picture.height;
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) cutout.Alpha.push_back(picture.rgba[i]);
  return cutout;
}

class PlantLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PlantLevelsAvailable()) GTEST_SKIP() << "built without meshoptimizer";
    ASSERT_GT(Leaf().width, 0) << "the demo's leaf picture";
  }
};

// Every preset, with and without the leaf picture's cut-out.
TEST_F(PlantLevels, TriangleBudgetsAndAttributes) {
  for (const bool withCutout : {true, false}) {
    for (const PlantPreset& preset : PlantPresets()) {
      SCOPED_TRACE(preset.Name + (withCutout ? " with the cut-out" : " without"));
      Mesh full = GrowPlant(preset.Plant, 2);
      full.Name = "bush";
      const auto levels = MakePlantLevels(full, withCutout ? CutoutOf(Leaf()) : LeafCutout{});
      ASSERT_EQ(levels.size(), 4u);
      const float limits[] = {1.0f, 0.5f, 0.2f, 0.05f};
      const float coverage[] = {0.5f, 0.25f, 0.1f, 0.04f};
      for (std::size_t l = 0; l < levels.size(); ++l) {
        const PlantLevel& level = levels[l];
        EXPECT_EQ(level.Plant.Name, "bush_LOD" + std::to_string(l));
        EXPECT_LE(Count(level.Plant), static_cast<std::size_t>(Count(full) * limits[l]))
            << "level " << l;
        EXPECT_FLOAT_EQ(level.ScreenCoverage, coverage[l]);
        EXPECT_NEAR(level.Share, static_cast<float>(Count(level.Plant)) / Count(full), 1e-6);
        ASSERT_EQ(level.Plant.Parts.size(), 2u);
        for (const MeshPart& part : level.Plant.Parts) {
          EXPECT_FALSE(part.Indices.empty()) << part.Name << " at level " << l;
          EXPECT_EQ(part.Wind.size(), part.Vertices.size() * 3) << "wind data kept";
          for (std::uint32_t i : part.Indices) ASSERT_LT(i, part.Vertices.size());
        }
      }
      // Level 0 is the plant itself.
      EXPECT_EQ(Count(levels[0].Plant), Count(full));
      // The cards: one triangle each with the demo's picture (it is clear at three edges), its
      // corners reaching past the picture, which the part clamps; a quad each without it.
      const MeshPart& leaves = PartNamed(levels[1].Plant, "leaves");
      EXPECT_EQ(leaves.ClampTexture, withCutout);
      EXPECT_FALSE(PartNamed(levels[0].Plant, "leaves").ClampTexture);
      EXPECT_EQ(leaves.Vertices.size(), leaves.Indices.size() / 3 * (withCutout ? 3 : 2));
      float lo = 1, hi = 0;
      for (const MeshVertex& v : leaves.Vertices) {
        for (float c : v.TexCoord) lo = std::min(lo, c), hi = std::max(hi, c);
      }
      if (withCutout) {
        EXPECT_LT(lo, 0.0f);
        EXPECT_GT(hi, 1.0f);
      } else {
        EXPECT_EQ(lo, 0.0f);
        EXPECT_EQ(hi, 1.0f);
      }
    }
  }
}

// A picture whose leaf touches two edges cannot stand on one: the cards are quads.
TEST_F(PlantLevels, PictureTouchingTwoEdgesGivesQuads) {
  LeafCutout cutout = CutoutOf(Leaf());
  for (int y = 0; y < cutout.Height; ++y) cutout.Alpha[y * cutout.Width] = 255;  // u = 0 too
  const auto levels = MakePlantLevels(GrowPlant(FindPlantPreset("demo")->Plant, 0), cutout);
  const MeshPart& leaves = PartNamed(levels[1].Plant, "leaves");
  EXPECT_FALSE(leaves.ClampTexture);
  EXPECT_EQ(leaves.Vertices.size(), leaves.Indices.size() / 3 * 2);
}

// Each level against level 0, drawn at the height where it takes over (the coverage of the level
// before it), from the side and from above as the demo looks at its bush. With the leaf
// picture's cut-out the levels reach 97 %; without it (quads, judged by the discs' outline,
// less of the leaves fit the last level) the figures are lower and held to what they reach.
TEST_F(PlantLevels, SilhouettesAgreeWhereEachLevelShows) {
  std::string error;
  ASSERT_TRUE(test::MakeGLCurrent(64, 64, &error)) << error;
  for (const bool withCutout : {true, false}) {
    for (const char* name : {"demo", "shrub", "tree", "hedge"}) {
      Mesh full = GrowPlant(FindPlantPreset(name)->Plant, 0);
      const auto levels = MakePlantLevels(full, withCutout ? CutoutOf(Leaf()) : LeafCutout{});
      const test::Box frame = test::BoundsOf(full);
      for (std::size_t l = 1; l < levels.size(); ++l) {
        const int height = static_cast<int>(levels[l - 1].ScreenCoverage * kScreenHeight);
        for (const float elevation : {0.0f, 35.0f}) {
          const auto a = test::Silhouette(full, frame, height, Leaf(), elevation);
          const auto b = test::Silhouette(levels[l].Plant, frame, height, Leaf(), elevation);
          const auto r = test::Compare(a, b);
          std::printf(
              "%-6s %-7s level %zu (%4.1f %% of the triangles) at %3d px, %2.0f deg: agree "
              "%.2f %%, overlap %.3f\n",
              name, withCutout ? "cut-out" : "outline", l, 100 * levels[l].Share, height, elevation,
              100 * r.agree, r.overlap);
          const double floor = withCutout || l < 3 ? 0.97 : 0.90;
          EXPECT_GE(r.agree, floor) << name << " level " << l << " at " << height << " px";
        }
      }
    }
  }
}

}  // namespace
}  // namespace brevra

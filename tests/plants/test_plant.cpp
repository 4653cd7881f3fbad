// Plants as a library (brevra/plants/plant.h): growing without OpenGL equals growing in real GL
// lists, byte for byte in every file format; nothing reaches GL while recording only; the
// presets; preset files read, refused and written.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "brevra/geometry/random.h"
#include "brevra/geometry/render.h"
#include "brevra/mesh/mesh.h"
#include "brevra/plants/plant.h"
#include "tests/support/gl_context.h"
#include "tests/support/glrecord.h"
#include "tests/support/temp_dir.h"

namespace brevra {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pictures by role, as a tool attaches them: the parts' texture names differ between the two
// ways of growing, their roles do not.
void Attach(Mesh& mesh) {
  for (MeshPart& part : mesh.Parts) {
    part.ImageName = part.Name == "leaves" ? "leaves" : "bark";
    part.ImagePng = {0x89, 'P', 'N', 'G', static_cast<std::uint8_t>(part.Name.size())};
  }
}

// Every file of `mesh` in every format, by file name.
std::vector<std::pair<std::string, std::string>> Files(const Mesh& mesh) {
  test::TempDir dir;
  const std::string base = (dir.path() / "plant").string();
  EXPECT_TRUE(MeshWriteGLB(base + ".glb", mesh)) << MeshLastError;
  EXPECT_TRUE(MeshWriteGLTF(base + ".gltf", mesh)) << MeshLastError;
  EXPECT_TRUE(MeshWriteOBJ(base + ".obj", mesh)) << MeshLastError;
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    files.emplace_back(e.path().filename().string(), Read(e.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The GLB of `mesh`: the same bytes, the same plant.
std::string Glb(const Mesh& mesh) {
  test::TempDir dir;
  const fs::path path = dir.path() / "plant.glb";
  EXPECT_TRUE(MeshWriteGLB(path.string(), mesh)) << MeshLastError;
  return Read(path);
}

class PlantGL : public test::GLTest {};

// For every preset and several seeds: the mesh grown with nothing sent to GL is the mesh of the
// real lists, written file for file, byte for byte.
TEST_F(PlantGL, GrowingWithoutGLEqualsTheRealListsInEveryFormat) {
  for (const PlantPreset& preset : PlantPresets()) {
    for (const std::uint32_t seed : {0u, 1u, 4000000000u}) {
      SCOPED_TRACE(preset.Name + " seed " + std::to_string(seed));
      Mesh recorded = GrowPlant(preset.Plant, seed, false);
      ASSERT_EQ(recorded.Parts.size(), 2u);

      // The same plant in real GL lists with real textures, in a context with the demo's culling.
      SetGLRefractive();
      GLuint textures[2] = {};
      glGenTextures(2, textures);
      MeshCaptureStart();
      const std::uint32_t tree = CompilePlant(preset.Plant, seed, {textures[0], textures[1]});
      MeshCaptureStop();
      Mesh real;
      MeshMatrix scale = MeshIdentity;
      scale[0] = scale[5] = scale[10] = preset.Plant.Scale;
      ASSERT_TRUE(MeshAddList(real, tree, scale));
      MeshCaptureClear();
      for (MeshPart& part : real.Parts) part.Name = part.AlphaCutoff >= 0 ? "leaves" : "bark";
      ASSERT_EQ(real.Parts.size(), 2u);
      for (std::size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(real.Parts[p].Texture, textures[p]) << "bark first, then the leaves";
        EXPECT_EQ(recorded.Parts[p].Texture, p + 1) << "the recorder's names";
      }
      EXPECT_EQ(recorded.Parts[1].AlphaCutoff, 0.1f);
      EXPECT_TRUE(recorded.Parts[1].DoubleSided);
      EXPECT_FALSE(recorded.Parts[0].DoubleSided);

      Attach(recorded);
      Attach(real);
      const auto a = Files(recorded), b = Files(real);
      ASSERT_EQ(a.size(), 7u);  // glb, gltf + bin, obj + mtl, two pictures
      EXPECT_TRUE(a == b);
      // The lists made are the caller's: the clump's is the first.
      glDeleteLists(1, tree);
      glDeleteTextures(2, textures);
    }
  }
}

// While recording only, not one command reaches OpenGL (the interposed GL entry points count
// every call), and the random source is left as growing leaves it.
TEST_F(PlantGL, NothingReachesOpenGLWhileRecordingOnly) {
  test::glrec::Start();
  const Mesh mesh = GrowPlant(FindPlantPreset("tree")->Plant, 3);
  test::glrec::Stop();
  EXPECT_TRUE(test::glrec::Calls().empty())
      << test::glrec::Calls().size() << " GL calls, the first "
      << (test::glrec::Calls().empty() ? "" : test::glrec::Calls()[0].name);
  EXPECT_GT(MeshTriangleCount(mesh), 1000u);
  // Recording only ends with the capture: GL sees commands again.
  test::glrec::Start();
  SetGLRefractive();
  test::glrec::Stop();
  EXPECT_EQ(test::glrec::Count("glEnable"), 1u);
}

// Wind data on every vertex: the same triangles as without it; bend weights from 0 at the
// trunk's foot to 1 at the farthest tips, growing up the trunk; a phase in [0, 1) that a leaf
// card shares; flutter 0 on the bark, from 0 at a leaf's centre to 1 at its rim.
TEST(Plant, WindDataOnEveryVertex) {
  for (const char* name : {"demo", "willow", "hedge"}) {
    SCOPED_TRACE(name);
    const PlantDescription& plant = FindPlantPreset(name)->Plant;
    const Mesh plain = GrowPlant(plant, 4, false);
    const Mesh windy = GrowPlant(plant, 4);
    ASSERT_EQ(windy.Parts.size(), 2u);
    EXPECT_EQ(MeshTriangleCount(windy), MeshTriangleCount(plain));
    float maxBend = 0, footBend = 1;
    float lowest = 1e9f;
    for (const MeshPart& part : windy.Parts) {
      ASSERT_EQ(part.Wind.size(), part.Vertices.size() * 3) << part.Name;
      EXPECT_TRUE(part.Indices.size() == plain.Parts[&part - windy.Parts.data()].Indices.size());
      for (std::size_t i = 0; i < part.Vertices.size(); ++i) {
        const float bend = part.Wind[i * 3], phase = part.Wind[i * 3 + 1];
        const float flutter = part.Wind[i * 3 + 2];
        ASSERT_TRUE(bend >= 0 && bend <= 1 && phase >= 0 && phase < 1 && flutter >= 0 &&
                    flutter <= 1)
            << part.Name << " vertex " << i << ": " << bend << " " << phase << " " << flutter;
        maxBend = std::max(maxBend, bend);
        if (part.Name == "bark") {
          EXPECT_EQ(flutter, 0.0f);
          const float y = part.Vertices[i].Position[1];
          if (y < lowest) {
            lowest = y;
            footBend = bend;
          }
        }
      }
    }
    EXPECT_FLOAT_EQ(maxBend, 1.0f);
    EXPECT_LT(footBend, 1e-3f) << "the trunk's foot does not move";
    // The trunk's vertices bend more the higher they are.
    const MeshPart& bark = windy.Parts[0];
    std::vector<std::pair<float, float>> trunk;  // (height, bend) near the axis, below the fork
    for (std::size_t i = 0; i < bark.Vertices.size(); ++i) {
      const float* p = bark.Vertices[i].Position;
      if (std::hypot(p[0], p[2]) < 0.5f && p[1] < 0.9f * plant.Height * plant.Scale) {
        trunk.emplace_back(p[1], bark.Wind[i * 3]);
      }
    }
    std::sort(trunk.begin(), trunk.end());
    ASSERT_GT(trunk.size(), 10u);
    for (std::size_t i = 1; i < trunk.size(); ++i) {
      EXPECT_GE(trunk[i].second + 1e-6f, trunk[i - 1].second) << "at height " << trunk[i].first;
    }
    // Leaves: the disc's centre (normal of the face: the vertex no triangle shares with another
    // disc) has no flutter, its rim the most; one card, one phase.
    const MeshPart& leaves = windy.Parts[1];
    float minFlutter = 1, maxFlutter = 0;
    for (std::size_t t = 0; t + 2 < leaves.Indices.size(); t += 3) {
      const float phase = leaves.Wind[leaves.Indices[t] * 3 + 1];
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = leaves.Indices[t + k];
        EXPECT_EQ(leaves.Wind[v * 3 + 1], phase) << "a triangle of one leaf has one phase";
        minFlutter = std::min(minFlutter, leaves.Wind[v * 3 + 2]);
        maxFlutter = std::max(maxFlutter, leaves.Wind[v * 3 + 2]);
      }
    }
    EXPECT_EQ(minFlutter, 0.0f);
    EXPECT_FLOAT_EQ(maxFlutter, 1.0f);
  }
  // The same seed, the same wind.
  EXPECT_EQ(Glb(GrowPlant(FindPlantPreset("tree")->Plant, 9)),
            Glb(GrowPlant(FindPlantPreset("tree")->Plant, 9)));
}

TEST(Plant, TheSameSeedGrowsTheSamePlantAndOtherSeedsOthers) {
  const PlantDescription& demo = FindPlantPreset("demo")->Plant;
  const Mesh a = GrowPlant(demo, 5), b = GrowPlant(demo, 5), c = GrowPlant(demo, 6);
  EXPECT_EQ(Glb(a), Glb(b));
  EXPECT_NE(Glb(a), Glb(c));
  // The demo's own numbers: the demo's bush takes 15 draws for its clump and 303 for its tree.
  RandomReset();
  GrowPlant(demo, 0);
  EXPECT_EQ(RandomDrawCount(), 15u + 303u);
}

// At least eight presets, "demo" first and equal to the defaults, names unique, every one within
// range, and each a plant of its own (no two give the same triangle count).
TEST(Plant, PresetsAreEightOrMoreDistinctPlants) {
  const auto& presets = PlantPresets();
  ASSERT_GE(presets.size(), 8u);
  EXPECT_EQ(presets[0].Name, "demo");
  EXPECT_EQ(WritePlantPreset({"", "", presets[0].Plant}), WritePlantPreset({"", "", {}}));
  std::set<std::string> names;
  std::set<std::size_t> triangles;
  for (const PlantPreset& p : presets) {
    std::string error;
    EXPECT_TRUE(CheckPlantDescription(p.Plant, error)) << p.Name << ": " << error;
    EXPECT_TRUE(names.insert(p.Name).second) << p.Name;
    EXPECT_FALSE(p.About.empty()) << p.Name;
    EXPECT_EQ(FindPlantPreset(p.Name), &p);
    EXPECT_TRUE(triangles.insert(MeshTriangleCount(GrowPlant(p.Plant, 0))).second) << p.Name;
  }
  EXPECT_EQ(FindPlantPreset("nonesuch"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Preset files
// ---------------------------------------------------------------------------------------------
TEST(PlantFile, EveryKeyIsOptionalAndTheRestKeepTheDefaults) {
  PlantPreset p;
  std::string error;
  ASSERT_TRUE(ReadPlantPreset("{}", p, error)) << error;
  EXPECT_EQ(WritePlantPreset(p), WritePlantPreset({}));
  ASSERT_TRUE(ReadPlantPreset(
      R"({"name": "oak", "about": "a big one", "sides": 10, "depth": 3, "stretch": [1, 0.25, 1],
          "tilt_base": -12.5, "scale": 2})",
      p, error))
      << error;
  EXPECT_EQ(p.Name, "oak");
  EXPECT_EQ(p.About, "a big one");
  EXPECT_EQ(p.Plant.Sides, 10);
  EXPECT_EQ(p.Plant.Depth, 3);
  EXPECT_EQ(p.Plant.Stretch[1], 0.25f);
  EXPECT_EQ(p.Plant.TiltBase, -12.5);
  EXPECT_EQ(p.Plant.Scale, 2.0f);
  EXPECT_EQ(p.Plant.Tufts, 5) << "not given: the default";
  // From a preset: the file changes only what it names.
  PlantPreset shrub = *FindPlantPreset("shrub");
  ASSERT_TRUE(ReadPlantPreset(R"({"depth": 1})", shrub, error, true)) << error;
  EXPECT_EQ(shrub.Plant.Depth, 1);
  EXPECT_EQ(shrub.Plant.Tufts, FindPlantPreset("shrub")->Plant.Tufts);
}

TEST(PlantFile, WrittenFilesReadBackToTheSamePlant) {
  for (const PlantPreset& preset : PlantPresets()) {
    const std::string text = WritePlantPreset(preset);
    PlantPreset back;
    std::string error;
    ASSERT_TRUE(ReadPlantPreset(text, back, error)) << preset.Name << ": " << error << "\n" << text;
    EXPECT_EQ(back.Name, preset.Name);
    EXPECT_EQ(WritePlantPreset(back), text);
    EXPECT_TRUE(Files(GrowPlant(back.Plant, 2)) == Files(GrowPlant(preset.Plant, 2)))
        << preset.Name;
  }
  const std::string demo = WritePlantPreset({"demo", "x", {}});
  EXPECT_NE(demo.find("  \"sides\": 8,\n"), std::string::npos) << demo;
  EXPECT_NE(demo.find("  \"stretch\": [1, 0, 1],\n"), std::string::npos) << demo;
  EXPECT_NE(demo.find("  \"leaf_spacing\": 0.333,\n"), std::string::npos) << demo;
  EXPECT_EQ(demo.back(), '\n');
}

// Refusals name the key and leave the target as it was.
TEST(PlantFile, BadFilesAreRefusedNamingTheKey) {
  struct Case {
    const char* json;
    const char* said;
  };
  const Case cases[] = {
      {R"({"sides": 8, "leafs": 3})", "unknown key \"leafs\""},
      {R"({"depth": 6})", "depth must be a whole number from 0 to 5"},
      {R"({"depth": 1.5})", "depth must be a whole number from 0 to 5"},
      {R"({"sides": "eight"})", "sides must be a whole number from 3 to 64"},
      {R"({"tuft_size": 0})", "tuft_size must be a number from 0.01 to 5"},
      {R"({"tilt_base": -181})", "tilt_base must be a number from -180 to 180"},
      {R"({"stretch": [1, 2]})", "stretch must be three numbers from 0 to 5"},
      {R"({"stretch": [1, -1, 1]})", "stretch must be three numbers from 0 to 5"},
      {R"({"name": 3})", "name must be a text"},
      {R"([1, 2])", "one JSON object"},
      {R"({"sides": 8,})", "not a JSON file"},
      {"", "not a JSON file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    PlantPreset p = *FindPlantPreset("tree");
    std::string error;
    EXPECT_FALSE(ReadPlantPreset(c.json, p, error, true));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    EXPECT_EQ(WritePlantPreset(p), WritePlantPreset(*FindPlantPreset("tree")));
  }
  // A description out of range cannot be grown.
  PlantDescription bad;
  bad.Depth = 9;
  std::string error;
  EXPECT_FALSE(CheckPlantDescription(bad, error));
  EXPECT_EQ(error, "depth must be a whole number from 0 to 5");
  EXPECT_THROW(GrowPlant(bad, 0), std::out_of_range);
  bad = PlantDescription{};
  bad.Volume = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(CheckPlantDescription(bad, error));
  EXPECT_EQ(error, "volume must be a number from 0 to 10");
}

}  // namespace
}  // namespace brevra

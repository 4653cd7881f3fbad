// Impostors of grown plants, drawn with the library's own GL: the hemi-octahedral views and
// their cameras, the view nearest a camera against a snapshot from that camera, the
// normal-and-depth atlas, the crossed cards, the side file, and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "brevra/plants/impostor.h"
#include "brevra/plants/plant.h"
#include "tests/plants/silhouette.h"

namespace brevra {
namespace {

constexpr int kGrid = 16, kView = 96;

const test::Picture& Leaf() {
  static const test::Picture leaf = test::LeafPicture(BREVRA_BINARY_DIR "/bin/acacia.tga");
  return leaf;
}

// The demo's bush and its impostor, made once: the leaves textured in the impostor's context.
struct Made {
  Mesh plant;
  PlantImpostor impostor;
  bool ok = false;
};

const Made& Demo() {
  static const Made made = [] {
    Made m;
    m.plant = GrowPlant(FindPlantPreset("demo")->Plant, 0);
    std::string error;
    if (!test::MakeGLCurrent(kView, kView, &error) || Leaf().width == 0) return m;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Leaf().width, Leaf().height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, Leaf().rgba.data());
    Mesh drawn = m.plant;
    for (MeshPart& part : drawn.Parts) part.Texture = part.AlphaCutoff >= 0 ? texture : 0;
    ImpostorOptions options;
    options.ViewSize = kView;
    m.ok = MakePlantImpostor(drawn, m.impostor, options);
    glDeleteTextures(1, &texture);
    return m;
  }();
  return made;
}

class PlantImpostorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(Leaf().width, 0) << "the demo's leaf picture (made by the build in bin/)";
    ASSERT_TRUE(Demo().ok) << ImpostorError;
  }
};

// One view's picture out of the colour atlas, its top row first (where the billboard's v = 0).
test::Picture CellPicture(const PlantImpostor& im, const ImpostorView& view) {
  test::Picture picture;
  picture.width = picture.height = im.ViewSize;
  for (int y = 0; y < im.ViewSize; ++y) {
    const std::size_t at = (static_cast<std::size_t>(view.Row * im.ViewSize + y) * im.AtlasSize +
                            view.Column * im.ViewSize) *
                           4;
    picture.rgba.insert(picture.rgba.end(), im.Colour.begin() + at,
                        im.Colour.begin() + at + im.ViewSize * 4);
  }
  return picture;
}

// A square 2r across through the centre, facing the view, carrying its picture (alpha-tested).
Mesh Billboard(const PlantImpostor& im, const ImpostorView& view) {
  MeshPart part;
  part.AlphaCutoff = 0.5f;
  part.DoubleSided = true;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    MeshVertex v{};
    for (int k = 0; k < 3; ++k) {
      v.Position[k] = im.Centre[k] + im.Radius * (c[0] * view.Right[k] + c[1] * view.Up[k]);
      v.Normal[k] = view.Direction[k];
    }
    v.TexCoord[0] = (c[0] + 1) / 2;
    v.TexCoord[1] = (1 - c[1]) / 2;
    part.Vertices.push_back(v);
  }
  part.Indices = {0, 1, 2, 0, 2, 3};
  Mesh m;
  m.Parts.push_back(part);
  return m;
}

TEST_F(PlantImpostorTest, ViewsFollowTheHemiOctahedralMap) {
  const PlantImpostor& im = Demo().impostor;
  EXPECT_EQ(im.Grid, kGrid);
  EXPECT_EQ(im.AtlasSize, kGrid * kView);
  ASSERT_EQ(im.Views.size(), static_cast<std::size_t>(kGrid * kGrid));
  for (std::size_t i = 0; i < im.Views.size(); ++i) {
    const ImpostorView& v = im.Views[i];
    EXPECT_EQ(v.Row * kGrid + v.Column, static_cast<int>(i)) << "row by row from the top";
    const float* d = v.Direction;
    EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 1, 1e-5);
    EXPECT_GE(d[1], 0) << "the upper hemisphere";
    // Back from the direction to the cell, as the header's formulas go.
    const double sum = std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]);
    const double a = (d[0] + d[2]) / sum, b = (d[2] - d[0]) / sum;
    EXPECT_NEAR((a + 1) / 2 * kGrid - 0.5, v.Column, 1e-3);
    EXPECT_NEAR((b + 1) / 2 * kGrid - 0.5, v.Row, 1e-3);
    // A right-handed frame looking at the centre: right x up = direction, right level.
    const float* r = v.Right;
    const float* u = v.Up;
    EXPECT_NEAR(r[1], 0, 1e-5);
    EXPECT_NEAR(r[1] * u[2] - r[2] * u[1], d[0], 1e-4);
    EXPECT_NEAR(r[2] * u[0] - r[0] * u[2], d[1], 1e-4);
    EXPECT_NEAR(r[0] * u[1] - r[1] * u[0], d[2], 1e-4);
  }
  // The middle looks nearly straight down, the corners along the horizon.
  EXPECT_GT(im.Views[(kGrid / 2) * kGrid + kGrid / 2].Direction[1], 0.9f);
  for (const int corner : {0, kGrid - 1, kGrid * (kGrid - 1), kGrid * kGrid - 1})
    EXPECT_LT(im.Views[corner].Direction[1], 0.1f) << corner;
}

// The camera of a direction, its right level as the views' are.
test::Camera CameraAt(const PlantImpostor& im, const float* d) {
  float right[3] = {d[2], 0, -d[0]};
  const float length = std::hypot(right[0], right[2]);
  if (length < 1e-6f) {
    right[0] = 1, right[2] = 0;
  } else {
    for (float& c : right) c /= length;
  }
  const float up[3] = {d[1] * right[2] - d[2] * right[1], d[2] * right[0] - d[0] * right[2],
                       d[0] * right[1] - d[1] * right[0]};
  return {{im.Centre[0], im.Centre[1], im.Centre[2]},
          im.Radius,
          {right[0], right[1], right[2]},
          {up[0], up[1], up[2]},
          {d[0], d[1], d[2]}};
}

std::size_t Covered(const test::Mask& m) {
  std::size_t n = 0;
  for (auto c : m.covered) n += c;
  return n;
}

// From a view's own direction, its picture (as an engine shows it: on a square facing the view)
// is the snapshot; from cameras all over the upper hemisphere, the view nearest each covers
// what a snapshot from that very camera covers within 95 %, and the two agree pixel by pixel
// as far as the directions between the views allow (the nearest is up to 8 degrees away: the
// plant turns under it).
TEST_F(PlantImpostorTest, TheNearestViewAgreesWithASnapshot) {
  const PlantImpostor& im = Demo().impostor;
  auto compare = [&](const float* d, const ImpostorView& view, double* area) {
    const auto snapshot = test::SilhouetteFrom(Demo().plant, CameraAt(im, d), kView, Leaf());
    const auto shown =
        test::SilhouetteFrom(Billboard(im, view), CameraAt(im, d), kView, CellPicture(im, view));
    const std::size_t a = Covered(snapshot), b = Covered(shown);
    *area = static_cast<double>(std::min(a, b)) / static_cast<double>(std::max<std::size_t>(a, b));
    return test::Compare(snapshot, shown);
  };
  for (const int i : {0, 37, 120, 136, 255}) {
    const ImpostorView& view = im.Views[i];
    double area = 0;
    const auto r = compare(view.Direction, view, &area);
    EXPECT_GE(r.agree, 0.99) << "view " << i;
    EXPECT_GE(area, 0.99) << "view " << i;
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  double worstArea = 1, worstAgree = 1;
  for (int i = 0; i < 12; ++i) {
    // A direction drawn evenly over the hemisphere.
    const float y = unit(random), angle = 2 * 3.14159265f * unit(random);
    const float across = std::sqrt(1 - y * y);
    const float d[3] = {across * std::cos(angle), y, across * std::sin(angle)};
    const ImpostorView* nearest = &im.Views[0];
    auto dot = [&](const ImpostorView& v) {
      return v.Direction[0] * d[0] + v.Direction[1] * d[1] + v.Direction[2] * d[2];
    };
    for (const ImpostorView& v : im.Views) {
      if (dot(v) > dot(*nearest)) nearest = &v;
    }
    double area = 0;
    const auto r = compare(d, *nearest, &area);
    std::printf(
        "camera (%5.2f %5.2f %5.2f), view %2d,%2d %4.1f degrees away: covered %.2f %%, agree "
        "%.2f %%\n",
        d[0], d[1], d[2], nearest->Column, nearest->Row,
        std::acos(std::min(1.0f, dot(*nearest))) * 180 / 3.14159265, 100 * area, 100 * r.agree);
    worstArea = std::min(worstArea, area);
    worstAgree = std::min(worstAgree, r.agree);
    EXPECT_GE(area, 0.95);
    EXPECT_GE(r.agree, 0.88);
  }
  std::printf("worst: covered %.2f %%, agree %.2f %%\n", 100 * worstArea, 100 * worstAgree);
}

// A level square, facing up, 2 across: seen from above its normal is straight up and it lies
// half way through the sphere; from the horizon it is edge on.
TEST_F(PlantImpostorTest, NormalsAndDepthOfALevelSquare) {
  MeshPart part;
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (const auto& c : corners) part.Vertices.push_back({{c[0], 5, c[1]}, {0, 1, 0}, {0, 0}});
  part.Indices = {0, 1, 2, 0, 2, 3};
  Mesh square;
  square.Parts.push_back(part);
  std::string error;
  ASSERT_TRUE(test::MakeGLCurrent(kView, kView, &error)) << error;
  PlantImpostor im;
  ImpostorOptions options;
  options.Grid = 8;
  options.ViewSize = 32;
  ASSERT_TRUE(MakePlantImpostor(square, im, options)) << ImpostorError;
  EXPECT_FLOAT_EQ(im.Centre[1], 5);
  EXPECT_FLOAT_EQ(im.Radius, std::sqrt(2.0f));
  auto cellCoverage = [&](const ImpostorView& v, double* normalY, double* depth) {
    std::size_t n = 0;
    double ny = 0, d = 0;
    for (int y = 0; y < im.ViewSize; ++y) {
      for (int x = 0; x < im.ViewSize; ++x) {
        const std::size_t at = (static_cast<std::size_t>(v.Row * im.ViewSize + y) * im.AtlasSize +
                                v.Column * im.ViewSize + x) *
                               4;
        if (im.Colour[at + 3] == 0) continue;
        ++n;
        ny += im.NormalDepth[at + 1] / 127.5 - 1;
        d += im.NormalDepth[at + 3] / 255.0;
      }
    }
    if (normalY) *normalY = n ? ny / n : 0;
    if (depth) *depth = n ? d / n : 0;
    return n;
  };
  double normalY = 0, depth = 0;
  const ImpostorView& top = im.Views[4 * 8 + 4];  // next to the middle: nearly straight down
  const std::size_t seen = cellCoverage(top, &normalY, &depth);
  // The square fills the part of the view its sphere's square leaves: 2 x 2 of 2.83 x 2.83.
  EXPECT_GT(seen, static_cast<std::size_t>(32 * 32 * 0.4));
  EXPECT_NEAR(normalY, 1, 0.01);
  EXPECT_NEAR(depth, 0.5, 0.03);
  EXPECT_LT(cellCoverage(im.Views[0], nullptr, nullptr), seen / 5) << "nearly edge on";
  // Untextured and unlit: white where it is, its colour run on into the empty pixels.
  for (std::size_t i = 0; i < im.Colour.size(); i += 4) {
    if (im.Colour[i + 3] > 0) {
      ASSERT_EQ(im.Colour[i], 255);
    }
  }
}

TEST_F(PlantImpostorTest, CrossedCardsCarryFrontAndSide) {
  const PlantImpostor& im = Demo().impostor;
  EXPECT_EQ(im.CardsWidth, 2 * kView);
  EXPECT_EQ(im.CardsHeight, kView);
  ASSERT_EQ(im.Cards.Parts.size(), 1u);
  const MeshPart& cards = im.Cards.Parts[0];
  EXPECT_EQ(cards.Name, "cards");
  EXPECT_TRUE(cards.DoubleSided);
  EXPECT_EQ(MeshTriangleCount(im.Cards), 4u);
  EXPECT_EQ(cards.Wind.size(), cards.Vertices.size() * 3);
  for (std::size_t i = 0; i < cards.Vertices.size(); ++i) {
    const MeshVertex& v = cards.Vertices[i];
    // Through the centre, 2r square; the picture's top at the top.
    EXPECT_NEAR(std::abs(v.Position[1] - im.Centre[1]), im.Radius, 1e-4);
    EXPECT_EQ(v.TexCoord[1] == 0, v.Position[1] > im.Centre[1]);
    EXPECT_EQ(cards.Wind[i * 3], v.Position[1] > im.Centre[1] ? 1.0f : 0.0f) << "bend";
    // The front card (facing +z) on the picture's left half, the side card on its right.
    EXPECT_TRUE(i < 4 ? v.TexCoord[0] <= 0.5f : v.TexCoord[0] >= 0.5f) << i;
  }
  // The front view in the cards' picture is the horizon view looking along -z.
  std::size_t front = 0;
  for (int y = 0; y < kView; ++y) {
    for (int x = 0; x < kView; ++x) front += im.CardsColour[(y * 2 * kView + x) * 4 + 3] > 0;
  }
  EXPECT_GT(front, static_cast<std::size_t>(kView * kView / 8));
}

TEST_F(PlantImpostorTest, SideFileNamesThePicturesAndEveryCamera) {
  const PlantImpostor& im = Demo().impostor;
  const auto j = nlohmann::json::parse(ImpostorJson(im, "b_colour.png", "b_normal.png", "c.png"));
  EXPECT_EQ(j["grid"], kGrid);
  EXPECT_EQ(j["view_size"], kView);
  EXPECT_EQ(j["hemisphere"], "upper");
  EXPECT_EQ(j["colour"], "b_colour.png");
  EXPECT_EQ(j["normal_depth"], "b_normal.png");
  EXPECT_EQ(j["cards"], "c.png");
  EXPECT_FLOAT_EQ(j["radius"].get<float>(), im.Radius);
  ASSERT_EQ(j["views"].size(), im.Views.size());
  EXPECT_FLOAT_EQ(j["views"][17]["direction"][1].get<float>(), im.Views[17].Direction[1]);
  EXPECT_EQ(j["views"][17]["row"], 1);
}

TEST_F(PlantImpostorTest, WhatIsRefused) {
  PlantImpostor out;
  struct Case {
    const char* what;
    int grid, view;
  };
  for (const Case& c : {Case{"out of range", 1, 64}, Case{"out of range", 65, 64},
                        Case{"out of range", 16, 4}, Case{"smaller than a view", 16, kView * 2}}) {
    ImpostorOptions options;
    options.Grid = c.grid;
    options.ViewSize = c.view;
    std::string error;
    ASSERT_TRUE(test::MakeGLCurrent(kView, kView, &error)) << error;
    EXPECT_FALSE(MakePlantImpostor(Demo().plant, out, options)) << c.grid << " " << c.view;
    EXPECT_NE(ImpostorError.find(c.what), std::string::npos) << ImpostorError;
  }
  EXPECT_FALSE(MakePlantImpostor(Mesh{}, out));
  EXPECT_NE(ImpostorError.find("no triangles"), std::string::npos) << ImpostorError;
}

}  // namespace
}  // namespace brevra

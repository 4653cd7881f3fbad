// Brevra plants: impostors (see impostor.h).
#include "brevra/plants/impostor.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "brevra/mesh/draw_detail.h"

namespace brevra {

std::string ImpostorError;

namespace {

using Vec = std::array<double, 3>;

Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec Unit(const Vec& v) {
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return n > 0 ? Vec{v[0] / n, v[1] / n, v[2] / n} : Vec{0, 0, 0};
}

// A view's camera: looking from `direction` towards the centre, its right along
// (0, 1, 0) x direction (+x when looking straight down).
ImpostorView ViewFrom(const Vec& direction, int column, int row) {
  ImpostorView view;
  view.Column = column;
  view.Row = row;
  const Vec d = Unit(direction);
  Vec right = Cross({0, 1, 0}, d);
  right = std::hypot(right[0], right[1], right[2]) < 1e-6 ? Vec{1, 0, 0} : Unit(right);
  const Vec up = Cross(d, right);
  for (int k = 0; k < 3; ++k) {
    view.Direction[k] = static_cast<float>(d[k]);
    view.Right[k] = static_cast<float>(right[k]);
    view.Up[k] = static_cast<float>(up[k]);
  }
  return view;
}

// The hemi-octahedral map: the direction of the view in `column`, `row` (rows from the top).
Vec CellDirection(int column, int row, int grid) {
  const double a = 2 * (column + 0.5) / grid - 1, b = 2 * (row + 0.5) / grid - 1;
  const double x = (a - b) / 2, z = (a + b) / 2;
  return Unit({x, 1 - std::abs(x) - std::abs(z), z});
}

struct Sphere {
  Vec centre{0, 0, 0};
  double radius = 0;
};

Sphere BoundsOf(const Mesh& m) {
  Vec lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  for (const MeshPart& part : m.Parts) {
    for (std::uint32_t i : part.Indices) {
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], static_cast<double>(part.Vertices[i].Position[k]));
        hi[k] = std::max(hi[k], static_cast<double>(part.Vertices[i].Position[k]));
      }
    }
  }
  Sphere s;
  for (int k = 0; k < 3; ++k) s.centre[k] = (lo[k] + hi[k]) / 2;
  for (const MeshPart& part : m.Parts) {
    for (std::uint32_t i : part.Indices) {
      const float* p = part.Vertices[i].Position;
      s.radius = std::max(s.radius,
                          std::hypot(p[0] - s.centre[0], p[1] - s.centre[1], p[2] - s.centre[2]));
    }
  }
  return s;
}

// Sets up GL to look at the sphere from `view`: orthographic, the sphere's front at depth 0
// and its back at depth 1.
void LookFrom(const ImpostorView& view, const Sphere& sphere) {
  const double r = sphere.radius;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-r, r, -r, r, 0, 2 * r);
  glMatrixMode(GL_MODELVIEW);
  // Rows right, up, direction; the eye r from the centre along the direction.
  const double eye[3] = {sphere.centre[0] + view.Direction[0] * r,
                         sphere.centre[1] + view.Direction[1] * r,
                         sphere.centre[2] + view.Direction[2] * r};
  const float* axes[3] = {view.Right, view.Up, view.Direction};
  GLdouble m[16] = {0};
  for (int row = 0; row < 3; ++row) {
    double t = 0;
    for (int k = 0; k < 3; ++k) {
      m[k * 4 + row] = axes[row][k];
      t -= axes[row][k] * eye[k];
    }
    m[12 + row] = t;
  }
  m[15] = 1;
  glLoadMatrixd(m);
}

// Reads back `count` views drawn side by side along the bottom of the drawable, each `view`
// pixels square: RGBA, and with `depth` the depth buffer too (as floats).
void ReadStrip(int count, int view, std::vector<std::uint8_t>& pixels, std::vector<float>* depth) {
  const int width = count * view;
  pixels.resize(static_cast<std::size_t>(width) * view * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, view, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  if (depth != nullptr) {
    depth->resize(static_cast<std::size_t>(width) * view);
    glReadPixels(0, 0, width, view, GL_DEPTH_COMPONENT, GL_FLOAT, depth->data());
  }
}

// Copies view `index` of a strip read by ReadStrip (`count` views) into its cell of an atlas
// (`size` pixels square, top row first): the colour with alpha 255 wherever something was drawn,
// or with `depth` the normal with the depth in alpha.
void CopyCell(std::vector<std::uint8_t>& atlas, int size, int view, int x0, int y0,
              const std::vector<std::uint8_t>& pixels, int count, int index,
              const std::vector<float>* depth) {
  const std::size_t width = static_cast<std::size_t>(count) * view;
  for (int y = 0; y < view; ++y) {
    // GL gives the bottom row first.
    const std::size_t row = static_cast<std::size_t>(view - 1 - y) * width + index * view;
    const std::uint8_t* from = &pixels[row * 4];
    std::uint8_t* to = &atlas[(static_cast<std::size_t>(y0 + y) * size + x0) * 4];
    for (int x = 0; x < view; ++x) {
      for (int k = 0; k < 4; ++k) to[x * 4 + k] = from[x * 4 + k];
      // A fragment drawn passed its part's alpha test: the plant is there.
      if (depth == nullptr && to[x * 4 + 3] > 0) to[x * 4 + 3] = 255;
      if (depth != nullptr) {
        const float d = (*depth)[row + x];
        to[x * 4 + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(d, 0.0f, 1.0f) * 255));
      }
    }
  }
}

// Runs the colours of what is covered (alpha of `coverage` above 0) on into the empty pixels
// of one cell, `steps` pixels out, in `pictures` (each keeps its own alpha where empty).
void Bleed(std::vector<std::vector<std::uint8_t>*> pictures,
           const std::vector<std::uint8_t>& coverage, int size, int view, int x0, int y0,
           int steps) {
  std::vector<std::uint8_t> filled(static_cast<std::size_t>(view) * view);
  for (int y = 0; y < view; ++y) {
    for (int x = 0; x < view; ++x)
      filled[y * view + x] =
          coverage[((y0 + y) * static_cast<std::size_t>(size) + x0 + x) * 4 + 3] > 0;
  }
  std::vector<std::uint8_t> next = filled;
  for (int step = 0; step < steps; ++step) {
    for (int y = 0; y < view; ++y) {
      for (int x = 0; x < view; ++x) {
        if (filled[y * view + x]) continue;
        static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int n = 0; n < 4; ++n) {
          const int nx = x + dx[n], ny = y + dy[n];
          if (nx < 0 || ny < 0 || nx >= view || ny >= view || !filled[ny * view + nx]) continue;
          const std::size_t to = ((y0 + y) * static_cast<std::size_t>(size) + x0 + x) * 4;
          const std::size_t from = ((y0 + ny) * static_cast<std::size_t>(size) + x0 + nx) * 4;
          for (std::vector<std::uint8_t>* picture : pictures) {
            for (int k = 0; k < 3; ++k) (*picture)[to + k] = (*picture)[from + k];
          }
          next[y * view + x] = 1;
          break;
        }
      }
    }
    filled = next;
  }
}

}  // namespace

bool MakePlantImpostor(const Mesh& Plant, PlantImpostor& Out, const ImpostorOptions& Options) {
  ImpostorError.clear();
  const int grid = Options.Grid, view = Options.ViewSize;
  if (grid < 2 || grid > 64 || view < 8 || view > 1024) {
    ImpostorError = "impostor options out of range (grid 2 to 64, view 8 to 1024 pixels)";
    return false;
  }
  const Sphere sphere = BoundsOf(Plant);
  if (!(sphere.radius > 0)) {
    ImpostorError = "the plant has no triangles";
    return false;
  }
  if (glGetString(GL_VERSION) == nullptr) {
    ImpostorError = "no current OpenGL context";
    return false;
  }
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[2] < view || viewport[3] < view) {
    ImpostorError = "the OpenGL drawable (" + std::to_string(viewport[2]) + " x " +
                    std::to_string(viewport[3]) + ") is smaller than a view (" +
                    std::to_string(view) + " pixels square)";
    return false;
  }

  PlantImpostor out;
  out.Grid = grid;
  out.ViewSize = view;
  for (int k = 0; k < 3; ++k) out.Centre[k] = static_cast<float>(sphere.centre[k]);
  out.Radius = static_cast<float>(sphere.radius);
  out.AtlasSize = grid * view;
  const std::size_t atlasBytes = static_cast<std::size_t>(out.AtlasSize) * out.AtlasSize * 4;
  out.Colour.assign(atlasBytes, 0);
  out.NormalDepth.assign(atlasBytes, 0);
  out.CardsWidth = 2 * view;
  out.CardsHeight = view;
  out.CardsColour.assign(static_cast<std::size_t>(out.CardsWidth) * out.CardsHeight * 4, 0);

  // The normals as colours, (n + 1) / 2.
  std::vector<std::vector<std::uint8_t>> normals(Plant.Parts.size());
  for (std::size_t p = 0; p < Plant.Parts.size(); ++p) {
    for (const MeshVertex& v : Plant.Parts[p].Vertices) {
      for (int k = 0; k < 3; ++k) {
        normals[p].push_back(static_cast<std::uint8_t>(
            std::lround(std::clamp((v.Normal[k] + 1) / 2, 0.0f, 1.0f) * 255)));
      }
      normals[p].push_back(255);
    }
  }

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_FOG);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glColor4f(1, 1, 1, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // As many views as the drawable holds side by side are drawn before each read-back: a
  // read-back waits for the renderer, and one a view cost more than the drawing.
  const int across = std::min(grid, static_cast<int>(viewport[2]) / view);
  std::vector<std::uint8_t> strip;
  std::vector<float> depth;
  for (int row = 0; row < grid; ++row) {
    for (int first = 0; first < grid; first += across) {
      const int count = std::min(across, grid - first);
      for (int i = 0; i < count; ++i) {
        out.Views.push_back(ViewFrom(CellDirection(first + i, row, grid), first + i, row));
      }
      const ImpostorView* views = &out.Views[out.Views.size() - count];
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      for (int i = 0; i < count; ++i) {
        glViewport(i * view, 0, view, view);
        LookFrom(views[i], sphere);
        MeshDraw(Plant);
      }
      ReadStrip(count, view, strip, nullptr);
      for (int i = 0; i < count; ++i) {
        CopyCell(out.Colour, out.AtlasSize, view, (first + i) * view, row * view, strip, count, i,
                 nullptr);
      }
      // The normals over the colour pass's depth: only the surfaces it kept (those its alpha
      // test let through, in front) pass GL_EQUAL, untextured, each pixel shaded once.
      glClear(GL_COLOR_BUFFER_BIT);
      glDepthFunc(GL_EQUAL);
      glDepthMask(GL_FALSE);
      for (int i = 0; i < count; ++i) {
        glViewport(i * view, 0, view, view);
        LookFrom(views[i], sphere);
        detail::MeshDrawColours(Plant, normals, true);
      }
      glDepthFunc(GL_LESS);
      glDepthMask(GL_TRUE);
      ReadStrip(count, view, strip, &depth);
      for (int i = 0; i < count; ++i) {
        const int x0 = (first + i) * view, y0 = row * view;
        CopyCell(out.NormalDepth, out.AtlasSize, view, x0, y0, strip, count, i, &depth);
        Bleed({&out.Colour, &out.NormalDepth}, out.Colour, out.AtlasSize, view, x0, y0, 4);
      }
    }
  }
  // The cards' picture: front and side at the horizon.
  glViewport(0, 0, view, view);
  const ImpostorView front = ViewFrom({0, 0, 1}, 0, 0), side = ViewFrom({1, 0, 0}, 1, 0);
  for (const ImpostorView& v : {front, side}) {
    LookFrom(v, sphere);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    MeshDraw(Plant);
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(view) * view * 4);
    ReadStrip(1, view, strip, nullptr);
    CopyCell(cell, view, view, 0, 0, strip, 1, 0, nullptr);
    Bleed({&cell}, cell, view, view, 0, 0, 4);
    for (int y = 0; y < view; ++y) {
      std::copy_n(
          &cell[static_cast<std::size_t>(y) * view * 4], view * 4,
          &out.CardsColour[(static_cast<std::size_t>(y) * out.CardsWidth + v.Column * view) * 4]);
    }
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();

  // The crossed cards: each quad 2r square through the centre, facing its view, the picture's
  // top row (v = 0) at the top.
  MeshPart cards;
  cards.Name = "cards";
  cards.DoubleSided = true;
  cards.AlphaCutoff = 0.5f;
  const double r = sphere.radius;
  for (const ImpostorView& v : {front, side}) {
    const auto first = static_cast<std::uint32_t>(cards.Vertices.size());
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};  // (right, up)
    for (const auto& c : corners) {
      MeshVertex vertex{};
      for (int k = 0; k < 3; ++k) {
        vertex.Position[k] =
            static_cast<float>(sphere.centre[k] + r * (c[0] * v.Right[k] + c[1] * v.Up[k]));
        vertex.Normal[k] = v.Direction[k];
      }
      vertex.TexCoord[0] = static_cast<float>((v.Column + (c[0] + 1) / 2) / 2);
      vertex.TexCoord[1] = static_cast<float>((1 - c[1]) / 2);
      cards.Vertices.push_back(vertex);
      // Wind: the cards bend from their foot up; no branch phase, no flutter.
      cards.Wind.insert(cards.Wind.end(), {static_cast<float>((c[1] + 1) / 2), 0.0f, 0.0f});
    }
    for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) cards.Indices.push_back(first + i);
  }
  out.Cards.Parts = {cards};
  out.Cards.Name = Plant.Name.empty() ? std::string("cards") : Plant.Name + "_cards";
  Out = std::move(out);
  return true;
}

std::string ImpostorJson(const PlantImpostor& I, const std::string& ColourFile,
                         const std::string& NormalDepthFile, const std::string& CardsFile) {
  using nlohmann::ordered_json;
  auto vec = [](const float* v) { return ordered_json::array({v[0], v[1], v[2]}); };
  ordered_json j;
  j["grid"] = I.Grid;
  j["view_size"] = I.ViewSize;
  j["atlas_size"] = I.AtlasSize;
  j["hemisphere"] = "upper";
  j["mapping"] =
      "hemi-octahedral: the view in column c, row r (rows from the top) looks from "
      "d = normalize(x, 1 - |x| - |z|, z) with x = (a - b) / 2, z = (a + b) / 2, "
      "a = 2 (c + 0.5) / grid - 1, b = 2 (r + 0.5) / grid - 1, towards the centre";
  j["projection"] = "orthographic, 2 radius across, the sphere's front at depth 0";
  j["centre"] = vec(I.Centre);
  j["radius"] = I.Radius;
  j["colour"] = ColourFile;
  j["normal_depth"] = NormalDepthFile;
  j["normal_depth_encoding"] =
      "rgb: world-space normal (n + 1) / 2; alpha: depth from the sphere's front (0) to its "
      "back (255) along the view";
  j["cards"] = CardsFile;
  ordered_json views = ordered_json::array();
  for (const ImpostorView& v : I.Views) {
    views.push_back({{"column", v.Column},
                     {"row", v.Row},
                     {"direction", vec(v.Direction)},
                     {"right", vec(v.Right)},
                     {"up", vec(v.Up)}});
  }
  j["views"] = views;
  return j.dump(1) + "\n";
}

}  // namespace brevra

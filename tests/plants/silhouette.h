// Test support for plants: a plant's silhouette drawn with the library's own GL (MeshDraw, the
// leaves cut out by the demo's leaf picture), and how far two silhouettes agree.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "brevra/mesh/mesh.h"
#include "brevra/textures/tga_core.h"
#include "tests/support/gl_context.h"

namespace brevra::test {

// The demo's leaf picture (its alpha cuts the leaves out), read from a TGA file; empty when the
// file cannot be read.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

inline Picture LeafPicture(const std::string& path) {
  Picture picture;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return picture;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  TGATexture tga;
  if (DecodeTGA(bytes.data(), bytes.size(), tga) != TgaStatus::Ok) return picture;
  picture.width = static_cast<int>(tga.Width);
  picture.height = static_cast<int>(tga.Height);
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
  picture.rgba.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    for (int k = 0; k < 4; ++k) {
      picture.rgba[i * 4 + k] =
          k < 3 || tga.Bpp == 32 ? tga.ImageData[i * (tga.Bpp / 8) + k] : std::uint8_t{255};
    }
  }
  FreeTGAImage(tga);
  return picture;
}

struct Box {
  float lo[3] = {INFINITY, INFINITY, INFINITY};
  float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
};

inline Box BoundsOf(const Mesh& m) {
  Box b;
  for (const MeshPart& part : m.Parts) {
    for (const MeshVertex& v : part.Vertices) {
      for (int a = 0; a < 3; ++a) {
        b.lo[a] = std::min(b.lo[a], v.Position[a]);
        b.hi[a] = std::max(b.hi[a], v.Position[a]);
      }
    }
  }
  return b;
}

struct Mask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> covered;  // bottom row first
};

// A camera looking at `centre` from `direction` (unit, towards the camera), orthographic,
// `radius` each way across; `right` and `up` the picture's axes in the world.
struct Camera {
  float centre[3];
  float radius;
  float right[3], up[3], direction[3];
};

// `m` drawn by `camera` into a `size` pixels square picture, the leaves' parts textured with
// `leaf`, the bark untextured. What it covers.
inline Mask SilhouetteFrom(const Mesh& m, const Camera& camera, int size, const Picture& leaf) {
  Mask mask;
  mask.height = size;
  mask.width = size;
  std::string error;
  if (!MakeGLCurrent(mask.width, mask.height, &error)) return mask;
  // Each size has a context of its own: the picture is made a texture of this one.
  GLuint leafTexture = 0;
  glGenTextures(1, &leafTexture);
  glBindTexture(GL_TEXTURE_2D, leafTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, leaf.width, leaf.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               leaf.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  glViewport(0, 0, mask.width, mask.height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const float r = camera.radius;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-r, r, -r, r, -2 * r, 2 * r);
  glMatrixMode(GL_MODELVIEW);
  GLfloat view[16] = {0};
  const float* axes[3] = {camera.right, camera.up, camera.direction};
  for (int row = 0; row < 3; ++row) {
    float t = 0;
    for (int k = 0; k < 3; ++k) {
      view[k * 4 + row] = axes[row][k];
      t -= axes[row][k] * camera.centre[k];
    }
    view[12 + row] = t;
  }
  view[15] = 1;
  glLoadMatrixf(view);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  Mesh drawn = m;
  for (MeshPart& part : drawn.Parts) part.Texture = part.AlphaCutoff >= 0 ? leafTexture : 0;
  MeshDraw(drawn);
  glFinish();
  glDeleteTextures(1, &leafTexture);
  std::vector<std::uint8_t> rgba = ReadPixels(0, 0, mask.width, mask.height);
  mask.covered.resize(static_cast<std::size_t>(mask.width) * mask.height);
  for (std::size_t i = 0; i < mask.covered.size(); ++i) mask.covered[i] = rgba[i * 4] > 0;
  return mask;
}

// `m` drawn as seen from the side (looking along -z, y up) or from `elevation` degrees above,
// framed by `frame` (the plant's box, a margin of 5 % around it), `height` pixels high.
inline Mask Silhouette(const Mesh& m, const Box& frame, int height, const Picture& leaf,
                       float elevation = 0) {
  const float e = elevation * 3.14159265f / 180;
  Camera camera = {{(frame.lo[0] + frame.hi[0]) / 2, (frame.lo[1] + frame.hi[1]) / 2,
                    (frame.lo[2] + frame.hi[2]) / 2},
                   0.5f *
                       std::hypot(frame.hi[0] - frame.lo[0], frame.hi[1] - frame.lo[1],
                                  frame.hi[2] - frame.lo[2]) *
                       1.05f,
                   {1, 0, 0},
                   {0, std::cos(e), -std::sin(e)},
                   {0, std::sin(e), std::cos(e)}};
  return SilhouetteFrom(m, camera, height, leaf);
}

// The share of pixels, within the box that holds both silhouettes, on which they agree
// (covered or not); and the intersection over the union.
struct Agreement {
  double agree = 0;
  double overlap = 0;
};
inline Agreement Compare(const Mask& a, const Mask& b) {
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
      if (a.covered[i] || b.covered[i]) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    }
  }
  Agreement r;
  if (x1 < 0) return {1, 1};
  std::size_t same = 0, total = 0, both = 0, either = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
      same += a.covered[i] == b.covered[i];
      both += a.covered[i] && b.covered[i];
      either += a.covered[i] || b.covered[i];
      ++total;
    }
  }
  r.agree = static_cast<double>(same) / static_cast<double>(total);
  r.overlap = either ? static_cast<double>(both) / static_cast<double>(either) : 1.0;
  return r;
}

}  // namespace brevra::test

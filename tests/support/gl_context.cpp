// Test support: a current OpenGL context without windows (the platform's off-screen surfaces).
// See gl_context.h.
#include "tests/support/gl_context.h"

#include <GL/gl.h>  // Required for: glReadPixels, glGetError

#include <cstdio>
#include <map>
#include <memory>

#include "brevra/platform/offscreen.h"
#include "tools/png_write.h"

namespace brevra::test {

bool MakeGLCurrent(int width, int height, std::string* error) {
  // Never destroyed: tearing an llvmpipe context down during static destruction makes the
  // driver compile pending work after its own statics are gone, and the process hangs at exit.
  // The contexts end with the process instead.
  namespace pd = platform::detail;
  static auto& surfaces =
      *new std::map<std::pair<int, int>, std::unique_ptr<pd::OffscreenSurface>>();
  auto& slot = surfaces[{width, height}];
  if (!slot) {
    std::string why;
    slot = pd::CreateOffscreenSurface(width, height, &why);
    if (!slot) {
      if (error) *error = why;
      return false;
    }
  }
  if (!slot->makeCurrent()) {
    if (error) *error = pd::OffscreenError();
    return false;
  }
  return true;
}

void GLTest::SetUp() {
  std::string error;
  ASSERT_TRUE(MakeGLCurrent(256, 256, &error)) << "no OpenGL context: " << error;
  while (glGetError() != GL_NO_ERROR) {
  }
}

std::vector<std::uint8_t> ReadPixels(int x, int y, int width, int height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              bool bottomUp) {
  if (rgba.size() < static_cast<std::size_t>(width) * height * 4) return false;
  return tools::WritePngRGBA(path, rgba.data(), width, height, bottomUp);
}

}  // namespace brevra::test

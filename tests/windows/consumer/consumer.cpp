// An outside program of the Windows package: the public API through brevra.dll. Draws the
// library's white sphere off-screen and checks that its middle is lit and a corner is not.
#include <GL/gl.h>

#include <cstdio>

#include "brevra/geometry/render.h"
#include "brevra/window/offscreen.h"

int main() {
  const std::uint32_t gl = brevra::CreateOffscreenGL(64, 64);
  if (gl == 0) {
    std::fprintf(stderr, "consumer: no OpenGL: %s\n", brevra::OffscreenGLError());
    return 1;
  }
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  brevra::Sfera(0, 0, 0, 0.8f, 16, 16, 1);
  glFinish();
  unsigned char middle[4] = {}, corner[4] = {};
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle);
  glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
  brevra::DeleteOffscreenGL(gl);
  std::printf("consumer: middle %d %d %d, corner %d %d %d\n", middle[0], middle[1], middle[2],
              corner[0], corner[1], corner[2]);
  return middle[0] > 100 && corner[0] == 0 ? 0 : 1;
}

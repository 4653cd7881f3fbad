// The library's OpenGL without a window (brevra/window/offscreen.h): real contexts, real pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brevra/window/offscreen.h"

namespace brevra {
namespace {

// The pixel at (x, y) of the current surface, RGBA.
std::vector<std::uint8_t> Pixel(int x, int y) {
  std::vector<std::uint8_t> p(4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

TEST(OffscreenGL, DrawsAndReadsBackAtItsOwnSize) {
  const std::uint32_t gl = CreateOffscreenGL(40, 30);
  ASSERT_NE(gl, 0u) << OffscreenGLError();
  EXPECT_STREQ(OffscreenGLError(), "");
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 40);
  EXPECT_EQ(viewport[3], 30);
  // The fixed-function pipeline: a red square by immediate mode over a blue clear.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 40, 0, 30, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 0, 0, 1);
  glBegin(GL_QUADS);
  glVertex3f(10, 10, 0);
  glVertex3f(20, 10, 0);
  glVertex3f(20, 20, 0);
  glVertex3f(10, 20, 0);
  glEnd();
  EXPECT_EQ(Pixel(15, 15), (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(35, 25), (std::vector<std::uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  DeleteOffscreenGL(gl);
}

// Two contexts keep their own lists and pixels; each can be made current again; a deleted or
// unknown handle is refused with a reason.
TEST(OffscreenGL, ContextsAreSeparateAndHandlesAreChecked) {
  const std::uint32_t a = CreateOffscreenGL(8, 8);
  ASSERT_NE(a, 0u) << OffscreenGLError();
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glEndList();
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::uint32_t b = CreateOffscreenGL(0, -5);  // at least 1 x 1
  ASSERT_NE(b, 0u) << OffscreenGLError();
  EXPECT_NE(a, b);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 1);
  EXPECT_EQ(viewport[3], 1);
  EXPECT_FALSE(glIsList(list)) << "b shares nothing with a";
  ASSERT_TRUE(MakeOffscreenGLCurrent(a)) << OffscreenGLError();
  EXPECT_TRUE(glIsList(list));
  EXPECT_EQ(Pixel(3, 3), (std::vector<std::uint8_t>{0, 255, 0, 255}));

  DeleteOffscreenGL(b);
  EXPECT_FALSE(MakeOffscreenGLCurrent(b));
  EXPECT_NE(std::string(OffscreenGLError()), "");
  EXPECT_FALSE(MakeOffscreenGLCurrent(0));
  DeleteOffscreenGL(0);  // nothing
  DeleteOffscreenGL(b);  // again: nothing
  ASSERT_TRUE(MakeOffscreenGLCurrent(a));
  EXPECT_STREQ(OffscreenGLError(), "");
  DeleteOffscreenGL(a);
  EXPECT_FALSE(MakeOffscreenGLCurrent(a));
  // A new context after all were deleted gets a fresh handle.
  const std::uint32_t c = CreateOffscreenGL(2, 2);
  ASSERT_NE(c, 0u);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  DeleteOffscreenGL(c);
}

}  // namespace
}  // namespace brevra

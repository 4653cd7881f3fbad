// Brevra platform layer: OpenGL without a window, the same way on every system.
//
// A desktop OpenGL context (compatibility profile: the whole fixed-function pipeline, display
// lists, GLU) on an off-screen surface of a fixed size. On Linux it is an EGL pbuffer (no
// display needed; Mesa's llvmpipe without a GPU); a system without EGL gives it by a hidden
// window of its own. The surface is single-buffered: what was drawn stays readable with
// glReadPixels. The library's public face of it is brevra/window/offscreen.h.
//
// Internal to the library (not exported): tools and programs use the public functions.
#pragma once

#include <memory>
#include <string>

namespace brevra::platform::detail {

// Destroying a surface that is current leaves no context current.
class OffscreenSurface {
 public:
  virtual ~OffscreenSurface() = default;
  // Makes this surface and its context current on the calling thread.
  virtual bool makeCurrent() = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
};

// A surface of width x height pixels (RGBA 8 bits each, depth 24, stencil 8) with its own
// context, not yet current. Null, with the system's reason in `error`, when there is no GL.
std::unique_ptr<OffscreenSurface> CreateOffscreenSurface(int width, int height, std::string* error);
// Makes no context current on the calling thread.
void ReleaseOffscreenCurrent();
// The reason the last makeCurrent failed.
std::string OffscreenError();

}  // namespace brevra::platform::detail

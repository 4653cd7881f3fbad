// Brevra: an OpenGL context without a window, for tools, tests and servers.
//
// Everything the library draws with (the vertex helpers, the plant generators, the texture
// slots, the mesh capture) needs only a current OpenGL context, not a window. These calls give
// one on an off-screen surface: desktop OpenGL with the whole fixed-function pipeline, display
// lists and GLU, RGBA 8 bits a channel with a 24-bit depth and an 8-bit stencil buffer,
// single-buffered (what was drawn stays readable with glReadPixels, bottom row first). On Linux
// it needs no display at all (EGL; Mesa's llvmpipe where there is no GPU).
//
//   std::uint32_t gl = brevra::CreateOffscreenGL(800, 600);   // current from here on
//   if (gl == 0) { std::fprintf(stderr, "%s\n", brevra::OffscreenGLError()); return 1; }
//   ... draw, glReadPixels ...
//   brevra::DeleteOffscreenGL(gl);
//
// Contexts belong to the thread that made them current; display lists and textures live and die
// with their context. No platform start-up is needed (platform::Init is for windows).
#pragma once

#include <cstdint>

#include "brevra/export.h"

namespace BREVRA_API brevra {

// Creates an off-screen surface of Width x Height pixels (at least 1 x 1) with its own context
// and makes it current. Returns its handle, or 0 when the system has no OpenGL to give (then
// OffscreenGLError says why).
std::uint32_t CreateOffscreenGL(std::int32_t Width, std::int32_t Height);
// Makes `Context` current again (after another context was). False for an unknown handle or a
// refusal of the system (OffscreenGLError says why).
bool MakeOffscreenGLCurrent(std::uint32_t Context);
// Releases the surface and its context (and its lists and textures); current no more if it was.
// 0 and unknown handles do nothing.
void DeleteOffscreenGL(std::uint32_t Context);
// Why the last CreateOffscreenGL or MakeOffscreenGLCurrent failed; "" after a success.
const char* OffscreenGLError();

}  // namespace brevra

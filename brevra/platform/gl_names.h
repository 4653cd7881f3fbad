// Brevra platform layer (internal): <GL/gl.h> with the few OpenGL 1.2 names the platform's
// drawing uses. Windows' <GL/gl.h> stops at OpenGL 1.1; the values are the same everywhere.
#pragma once

#include <GL/gl.h>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

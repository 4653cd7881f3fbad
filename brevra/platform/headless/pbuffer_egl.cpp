// Brevra platform layer: desktop OpenGL on EGL pbuffers. See pbuffer.h.
#include "brevra/platform/pbuffer.h"

#include <EGL/egl.h>     // Required for: the EGL entry points
#include <EGL/eglext.h>  // Required for: EGL_PLATFORM_SURFACELESS_MESA

#include <cstdio>   // Required for: std::snprintf
#include <cstdlib>  // Required for: std::abs
#include <utility>
#include <vector>

namespace brevra::platform::pbuffer {
namespace {

// The process's single display, opened by Display() on its first call. It is EGL_NO_DISPLAY until
// then or when opening failed. destroy, ReleaseCurrent and makeCurrent read it directly instead of
// calling Display().
EGLDisplay g_display = EGL_NO_DISPLAY;
// This is set before the first attempt, so a failed open is never retried and later calls return
// EGL_NO_DISPLAY at once.
bool g_tried = false;
// Text of the latest failure; each failure overwrites it and a success never clears it.
std::string g_error;

// eglGetError also resets the calling thread's error, so fail must come right after the failing
// call with no other EGL call in between.
void fail(const char* what) {
  g_error = std::string(what) + " (EGL error 0x" + [] {
    char buf[16];
    // %04X gives at least four upper-case hex digits, e.g. code 12297 prints as 3009.
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(eglGetError()));
    return std::string(buf);
  }() + ")";
}

EGLDisplay openDisplay() {
  // This is null when the driver lacks the EXT platform-display entry point; then only the default
  // display below is tried.
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay dpy = EGL_NO_DISPLAY;
  // Surfaceless first: it needs no X server and no render node (llvmpipe).
  if (getPlatformDisplay != nullptr) {
    dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  // Fallback when the surfaceless platform is missing or gives no display.
  if (dpy == EGL_NO_DISPLAY) dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (dpy == EGL_NO_DISPLAY) {
    fail("no EGL display");
    return EGL_NO_DISPLAY;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) {
    fail("eglInitialize failed");
    return EGL_NO_DISPLAY;
  }
  // Makes desktop OpenGL, not OpenGL ES, the API that later eglCreateContext calls on this thread
  // create contexts for.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    fail("desktop OpenGL is not available through EGL");
    return EGL_NO_DISPLAY;
  }
  return dpy;
}

// Returns the best-scoring config among those EGL matches, or null with g_error set by whichever
// step failed.
EGLConfig chooseConfig(const Config& wanted) {
  EGLDisplay dpy = Display();
  if (dpy == EGL_NO_DISPLAY) return nullptr;
  // Sizes here are minimums: 1 demands some alpha, depth or stencil when any is wanted, while 0
  // accepts configs with or without it. The exact size is chosen by the score below, and colour
  // needs at least 8 bits per channel.
  const EGLint attribs[] = {EGL_SURFACE_TYPE,
                            EGL_PBUFFER_BIT,
                            EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_ALPHA_SIZE,
                            wanted.alphaBits > 0 ? 1 : 0,
                            EGL_DEPTH_SIZE,
                            wanted.depthBits > 0 ? 1 : 0,
                            EGL_STENCIL_SIZE,
                            wanted.stencilBits > 0 ? 1 : 0,
                            EGL_NONE};
  EGLint count = 0;
  // The first call only counts the matches; the second fills a vector of that size.
  if (!eglChooseConfig(dpy, attribs, nullptr, 0, &count) || count <= 0) {
    fail("no EGL config with pbuffer and desktop OpenGL support");
    return nullptr;
  }
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  eglChooseConfig(dpy, attribs, configs.data(), count, &count);
  // Closest: the deepest depth buffer up to the request (or the deepest at all when the
  // request is deeper than anything offered), then the same for stencil and alpha.
  auto score = [&](EGLConfig c) {
    EGLint d = 0, s = 0, a = 0, r = 0;
    eglGetConfigAttrib(dpy, c, EGL_DEPTH_SIZE, &d);
    eglGetConfigAttrib(dpy, c, EGL_STENCIL_SIZE, &s);
    eglGetConfigAttrib(dpy, c, EGL_ALPHA_SIZE, &a);
    eglGetConfigAttrib(dpy, c, EGL_RED_SIZE, &r);
    // part is 1 for an exact match and each bit of distance costs 4; at equal distance, more bits
    // beats fewer by one. E.g. wanting depth 24: 24 scores 1, 32 scores -31, 16 scores -32.
    auto part = [](int have, int want) { return -std::abs(have - want) * 4 + (have >= want); };
    // Depth outweighs stencil and stencil outweighs alpha. A red size other than 8 loses 1000000,
    // so 8-bit colour beats any depth match.
    return part(d, wanted.depthBits) * 10000 + part(s, wanted.stencilBits) * 100 +
           part(a, wanted.alphaBits) - (r != 8) * 1000000;
  };
  // On ties the earlier config in EGL's order is kept; best is rescored on every comparison.
  EGLConfig best = configs[0];
  for (EGLConfig c : configs) {
    if (score(c) > score(best)) best = c;
  }
  return best;
}

}  // namespace

// Opens the display at most once per process; it is returned as void* so pbuffer.h needs no EGL
// header.
void* Display() {
  if (!g_tried) {
    g_tried = true;
    g_display = openDisplay();
  }
  return g_display;
}

const std::string& LastError() { return g_error; }

// Returns all zeros when there is no display or no config matches.
Config ClosestConfig(const Config& wanted) {
  Config got{0, 0, 0};
  EGLConfig c = chooseConfig(wanted);
  if (c == nullptr) return got;
  EGLint d = 0, s = 0, a = 0;
  // g_display is usable here because chooseConfig only succeeds after Display() opened it.
  eglGetConfigAttrib(g_display, c, EGL_DEPTH_SIZE, &d);
  eglGetConfigAttrib(g_display, c, EGL_STENCIL_SIZE, &s);
  eglGetConfigAttrib(g_display, c, EGL_ALPHA_SIZE, &a);
  got.depthBits = d;
  got.stencilBits = s;
  got.alphaBits = a;
  return got;
}

void* CreateContext(void* config, void* shareWith) {
  EGLDisplay dpy = Display();
  // In these two cases it returns null without touching g_error.
  if (dpy == EGL_NO_DISPLAY || config == nullptr) return nullptr;
  // A compatibility-profile context: no attributes asks for the legacy pipeline.
  EGLContext ctx =
      eglCreateContext(dpy, static_cast<EGLConfig>(config),
                       shareWith ? static_cast<EGLContext>(shareWith) : EGL_NO_CONTEXT, nullptr);
  if (ctx == EGL_NO_CONTEXT) {
    fail("eglCreateContext failed");
    return nullptr;
  }
  return ctx;
}

void DestroyContext(void* context) {
  if (context != nullptr && g_display != EGL_NO_DISPLAY) {
    // The context is released first so it is not left current on this thread once destroyed.
    if (eglGetCurrentContext() == context) ReleaseCurrent();
    eglDestroyContext(g_display, static_cast<EGLContext>(context));
  }
}

void ReleaseCurrent() {
  if (g_display != EGL_NO_DISPLAY) {
    eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

// Members start from their in-class defaults, so the assignment's destroy() frees nothing and the
// swaps leave other empty.
Pbuffer::Pbuffer(Pbuffer&& other) noexcept { *this = std::move(other); }

Pbuffer& Pbuffer::operator=(Pbuffer&& other) noexcept {
  if (this != &other) {
    // This object's own surface and context are freed first; after the swaps, other holds the
    // emptied state.
    destroy();
    std::swap(surface_, other.surface_);
    std::swap(context_, other.context_);
    std::swap(config_, other.config_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
  }
  return *this;
}

Pbuffer::~Pbuffer() { destroy(); }

bool Pbuffer::create(int width, int height, const Config& config, bool withContext) {
  // A second create replaces the earlier surface and context.
  destroy();
  EGLConfig c = chooseConfig(config);
  if (c == nullptr) return false;
  // EGL refuses empty pbuffers; a 0-sized window still gets a 1 x 1 surface.
  const EGLint attribs[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1,
                            EGL_NONE};
  EGLSurface s = eglCreatePbufferSurface(g_display, c, attribs);
  if (s == EGL_NO_SURFACE) {
    fail("eglCreatePbufferSurface failed");
    return false;
  }
  surface_ = s;
  config_ = c;
  // The requested size is stored, so create(0, 480) reports width 0 although the surface is 1 x
  // 480.
  width_ = width;
  height_ = height;
  if (withContext) {
    // If this fails, destroy() frees the new surface, leaving the object empty with g_error from
    // CreateContext.
    context_ = CreateContext(c);
    if (context_ == nullptr) {
      destroy();
      return false;
    }
  }
  return true;
}

void Pbuffer::destroy() {
  // Without a display nothing could have been created, so the fields are left as they are.
  if (g_display == EGL_NO_DISPLAY) return;
  if (context_ != nullptr) {
    // The context is destroyed before the surface, and each is released first when it is current
    // on this thread.
    DestroyContext(context_);
    context_ = nullptr;
  }
  if (surface_ != nullptr) {
    if (eglGetCurrentSurface(EGL_DRAW) == surface_) ReleaseCurrent();
    eglDestroySurface(g_display, static_cast<EGLSurface>(surface_));
    surface_ = nullptr;
  }
  config_ = nullptr;
  width_ = height_ = 0;
}

bool Pbuffer::makeCurrent(void* context) const {
  if (surface_ == nullptr) return false;
  // The same surface is bound for both drawing and reading.
  void* ctx = context != nullptr ? context : context_;
  if (!eglMakeCurrent(g_display, static_cast<EGLSurface>(surface_),
                      static_cast<EGLSurface>(surface_), static_cast<EGLContext>(ctx))) {
    fail("eglMakeCurrent failed");
    return false;
  }
  return true;
}

}  // namespace brevra::platform::pbuffer

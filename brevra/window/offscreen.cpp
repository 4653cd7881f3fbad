// Brevra: OpenGL contexts without a window. See offscreen.h.
#include "brevra/window/offscreen.h"

#include <map>
#include <memory>
#include <string>

#include "brevra/platform/offscreen.h"

namespace brevra {
namespace {

namespace pd = platform::detail;

// The live surfaces by handle; handles are never reused within a process. Never destroyed:
// a GL driver torn down during static destruction may hang the process at exit (llvmpipe
// does); surfaces the program did not delete end with the process.
auto& g_surfaces = *new std::map<std::uint32_t, std::unique_ptr<pd::OffscreenSurface>>();
std::uint32_t g_lastHandle = 0;
std::string g_error;

}  // namespace

std::uint32_t CreateOffscreenGL(std::int32_t Width, std::int32_t Height) {
  g_error.clear();
  std::unique_ptr<pd::OffscreenSurface> surface =
      pd::CreateOffscreenSurface(Width > 0 ? Width : 1, Height > 0 ? Height : 1, &g_error);
  if (surface == nullptr) {
    if (g_error.empty()) g_error = "no OpenGL context could be made";
    return 0;
  }
  if (!surface->makeCurrent()) {
    g_error = pd::OffscreenError();
    return 0;
  }
  const std::uint32_t handle = ++g_lastHandle;
  g_surfaces[handle] = std::move(surface);
  return handle;
}

bool MakeOffscreenGLCurrent(std::uint32_t Context) {
  g_error.clear();
  const auto found = g_surfaces.find(Context);
  if (found == g_surfaces.end()) {
    g_error = "not an off-screen context of this program";
    return false;
  }
  if (!found->second->makeCurrent()) {
    g_error = pd::OffscreenError();
    return false;
  }
  return true;
}

void DeleteOffscreenGL(std::uint32_t Context) {
  const auto found = g_surfaces.find(Context);
  if (found == g_surfaces.end()) return;
  g_surfaces.erase(found);  // a current surface leaves no context current
}

const char* OffscreenGLError() { return g_error.c_str(); }

}  // namespace brevra

// Brevra platform layer: off-screen OpenGL through EGL pbuffers. See offscreen.h.
#include "brevra/platform/egl_pbuffer.h"
#include "brevra/platform/offscreen.h"

namespace brevra::platform::detail {
namespace {

// Forwards every call to the egl::Pbuffer it owns, which lives exactly as long as this surface.
class EglSurface final : public OffscreenSurface {
 public:
  // Only CreateOffscreenSurface calls this, once, right after construction.
  bool create(int width, int height) { return pbuffer_.create(width, height); }
  bool makeCurrent() override { return pbuffer_.makeCurrent(); }
  int width() const override { return pbuffer_.width(); }
  int height() const override { return pbuffer_.height(); }

 private:
  egl::Pbuffer pbuffer_;
};

}  // namespace

std::unique_ptr<OffscreenSurface> CreateOffscreenSurface(int width, int height,
                                                         std::string* error) {
  auto surface = std::make_unique<EglSurface>();
  // A surface whose create failed is dropped here, so callers get either a created surface or
  // null.
  if (!surface->create(width, height)) {
    // error may be null, and it is written only on failure.
    if (error != nullptr) *error = egl::LastError();
    return nullptr;
  }
  return surface;
}

void ReleaseOffscreenCurrent() { egl::ReleaseCurrent(); }

// Returns a copy of egl's latest failure text.
std::string OffscreenError() { return egl::LastError(); }

}  // namespace brevra::platform::detail

// Brevra platform layer: off-screen OpenGL on the system's pixel buffers (pbuffer.h). See
// offscreen.h.
#include "brevra/platform/pbuffer.h"
#include "brevra/platform/offscreen.h"

namespace brevra::platform::detail {
namespace {

// Wraps a Pbuffer made with the default Config (depth 24, stencil 8, alpha 8) and its own context.
// Destroying the wrapper runs Pbuffer's destructor, which releases and frees both.
class BufferSurface final : public OffscreenSurface {
 public:
  // Called only by CreateOffscreenSurface, right after construction.
  bool create(int width, int height) { return pbuffer_.create(width, height); }
  bool makeCurrent() override { return pbuffer_.makeCurrent(); }
  int width() const override { return pbuffer_.width(); }
  int height() const override { return pbuffer_.height(); }

 private:
  pbuffer::Pbuffer pbuffer_;
};

}  // namespace

std::unique_ptr<OffscreenSurface> CreateOffscreenSurface(int width, int height,
                                                         std::string* error) {
  auto surface = std::make_unique<BufferSurface>();
  if (!surface->create(width, height)) {
    // This is pbuffer's shared last-failure text, which any failing pbuffer call overwrites.
    if (error != nullptr) *error = pbuffer::LastError();
    return nullptr;
  }
  return surface;
}

void ReleaseOffscreenCurrent() { pbuffer::ReleaseCurrent(); }

// Returns a copy of pbuffer's latest failure text, whichever call set it.
std::string OffscreenError() { return pbuffer::LastError(); }

}  // namespace brevra::platform::detail

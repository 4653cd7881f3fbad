// Brevra platform layer: the backend table, the one place that names every backend.
//
// Which backends a build has is decided by the system it is built for: the headless backend
// always, SDL2's real windows on Linux, the system's own window services on Windows.
#include "brevra/platform/backend.h"

namespace brevra::platform::detail {

const BackendOps& HeadlessBackend();  // headless/headless_backend.cpp
#ifdef _WIN32
const BackendOps& Win32Backend();  // win32/win32_backend.cpp
#else
const BackendOps& SdlBackend();  // sdl/sdl_backend.cpp
#endif

const BackendOps* BackendFor(Backend kind) {
  switch (kind) {
    case Backend::Headless:
      return &HeadlessBackend();
#ifdef _WIN32
    case Backend::Win32:
      return &Win32Backend();
#else
    case Backend::Sdl:
      return &SdlBackend();
#endif
    default:
      return nullptr;
  }
}

}  // namespace brevra::platform::detail

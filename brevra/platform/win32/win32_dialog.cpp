// Brevra platform layer: the Win32 backend's message box, the system's own.
//
// The texts are the library's Windows-1252 bytes, shown through the system's UTF-16 entry
// point so that they read the same on a machine of any code page. The style bits (buttons,
// icon) are the system's values and are passed on unchanged.
#include "brevra/platform/win32/win32_system.h"

#include "brevra/platform/win32/win32_native.h"

namespace brevra::platform::win32 {

std::int32_t MessageBoxNative(void* owner, const char* text, const char* caption,
                              std::uint32_t type) {
  return MessageBoxW(static_cast<HWND>(owner), Widen(text).c_str(), Widen(caption).c_str(), type);
}

}  // namespace brevra::platform::win32

// Brevra platform layer: the Win32 backend's pixel formats, WGL contexts and buffer swaps.
//
// The formats offered are the system's own for the window, those that draw into a window with
// OpenGL in RGBA; the shared layer chooses among them. Formats of the system's generic software
// renderer are offered only where there is nothing else, so a driver's formats always win.
// Contexts are the system's legacy contexts: the whole fixed-function pipeline.
#include "brevra/platform/win32/win32_system.h"

#include <cstring>  // Required for: std::memcpy

#include "brevra/platform/win32/win32_native.h"

namespace brevra::platform::win32 {

std::vector<std::vector<std::uint8_t>> PixelFormatsNative(void* window, std::vector<int>* indices) {
  std::vector<std::vector<std::uint8_t>> drivers, generic;
  std::vector<int> driverIndices, genericIndices;
  HDC dc = GetDC(static_cast<HWND>(window));
  if (dc == nullptr) return {};
  PIXELFORMATDESCRIPTOR pfd{};
  const int count = DescribePixelFormat(dc, 1, sizeof pfd, &pfd);
  for (int i = 1; i <= count; ++i) {
    if (DescribePixelFormat(dc, i, sizeof pfd, &pfd) == 0) continue;
    const DWORD need = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if ((pfd.dwFlags & need) != need || pfd.iPixelType != PFD_TYPE_RGBA || pfd.cColorBits < 24) {
      continue;
    }
    std::vector<std::uint8_t> bytes(sizeof pfd);
    std::memcpy(bytes.data(), &pfd, sizeof pfd);
    const bool software =
        (pfd.dwFlags & PFD_GENERIC_FORMAT) != 0 && (pfd.dwFlags & PFD_GENERIC_ACCELERATED) == 0;
    (software ? generic : drivers).push_back(std::move(bytes));
    (software ? genericIndices : driverIndices).push_back(i);
  }
  ReleaseDC(static_cast<HWND>(window), dc);
  if (drivers.empty()) {
    drivers = std::move(generic);
    driverIndices = std::move(genericIndices);
  }
  if (indices != nullptr) *indices = std::move(driverIndices);
  return drivers;
}

bool SetPixelFormatNative(void* window, int index) {
  HWND hwnd = static_cast<HWND>(window);
  HDC dc = GetDC(hwnd);
  PIXELFORMATDESCRIPTOR pfd{};
  const bool ok = dc != nullptr && DescribePixelFormat(dc, index, sizeof pfd, &pfd) != 0 &&
                  SetPixelFormat(dc, index, &pfd) != 0;
  if (dc != nullptr) ReleaseDC(hwnd, dc);
  return ok;
}

void* CreateContextNative(void* window) {
  // A device context of the window's own class stays valid while the window lives.
  HDC dc = GetDC(static_cast<HWND>(window));
  return dc != nullptr ? wglCreateContext(dc) : nullptr;
}

bool MakeCurrentNative(void* window, void* context) {
  if (window == nullptr || context == nullptr) return wglMakeCurrent(nullptr, nullptr) != 0;
  HDC dc = GetDC(static_cast<HWND>(window));
  return dc != nullptr && wglMakeCurrent(dc, static_cast<HGLRC>(context)) != 0;
}

void DeleteContextNative(void* context) {
  if (context == nullptr) return;
  if (wglGetCurrentContext() == context) wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(static_cast<HGLRC>(context));
}

bool SwapBuffersNative(void* window) {
  HDC dc = GetDC(static_cast<HWND>(window));
  return dc != nullptr && SwapBuffers(dc) != 0;
}

}  // namespace brevra::platform::win32

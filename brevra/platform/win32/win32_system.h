// Brevra platform layer (internal): the system's headers for the Win32 backend's native files.
//
// The build defines WINGDIAPI, APIENTRY and CALLBACK for every file, so that <GL/gl.h> does not
// pull in <windows.h> where platform.h is seen; the native files take the system's own definitions.
#pragma once

#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>  // Required for: the window, GDI and WGL services

#include <string>

namespace brevra::platform::win32 {

// Windows-1252 bytes (the library's text) and UTF-8 as UTF-16 for the system's W entry points.
inline std::wstring Widen(const char* text, UINT codePage = 1252) {
  if (text == nullptr || *text == '\0') return std::wstring();
  const int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

}  // namespace brevra::platform::win32

// Brevra platform layer (internal): the Win32 backend's bridge to the system.
//
// The platform layer names its own records and constants after the system's (HWND, WM_CREATE,
// SwapBuffers...), so a file cannot see both <windows.h> and platform.h. The backend is
// therefore two halves that meet here, in plain types only:
//   win32_backend.cpp   the backend table entries: speaks platform.h and the shared state,
//                       turns the events below into calls of the shared input path
//   win32_window.cpp    native windows, their events, cursors, icons, capture, timers' waits
//   wgl_context.cpp     pixel formats, WGL contexts, buffer swaps
//   win32_dialog.cpp    the system's message box
//   win32_font.cpp      text rasterised with GDI for status bars and menus
// Native handles travel as void*; the shared layer's handles as std::uint32_t. Text is
// Windows-1252 bytes unless a name says UTF-8; the system is always called through its
// UTF-16 entry points, so the text shows the same whatever the machine's code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brevra::platform::win32 {

// ---- events: what native messages become (window = the shared layer's handle) ----
enum class EventKind {
  MouseMove,      // x, y: screen position
  MouseButton,    // x, y: screen position; button 0 left, 1 right, 2 middle; down; clicks
  Key,            // key: virtual-key code; down; repeat
  Close,          // the user asked to close the window (caption button, system menu, Alt+F4)
  Minimize,       //
  Restore,        //
  ClientResized,  // x, y: the native client size (menu bar included)
  Moved,          // x, y: the outer rectangle's top-left corner on the screen
  Exposed,        // part of the window must be drawn again
  Activate,       //
  Deactivate,     //
  SystemDestroy,  // the system destroyed the window without being asked by the shared layer
};

struct Event {
  EventKind kind = EventKind::MouseMove;
  std::uint32_t window = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  int button = 0;
  bool down = false;
  int clicks = 1;
  std::int32_t key = 0;
  bool repeat = false;
};
using EventSink = void (*)(const Event& event);

// ---- start-up ----
// Registers the native window class; events go to `sink` from then on. False with the reason.
bool Start(EventSink sink, std::string* error);
void Stop();
void ScreenSize(std::int32_t* width, std::int32_t* height);
std::uint32_t Ticks();  // milliseconds since the system started

// ---- windows ----
// A native top-level window with the shared layer's style bits (the system's own values; the
// visible and minimised bits are left to ShowWindow) and outer rectangle. Null on failure.
void* CreateWindowNative(std::uint32_t handle, std::uint32_t style, std::uint32_t exStyle,
                         std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         const char* title);
// The frame the system put around the client area: left, top, right, bottom.
void FrameOf(void* window, std::int32_t frame[4]);
void DestroyWindowNative(void* window);
void MoveWindowNative(void* window, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height);
void ShowWindowNative(void* window, bool visible, bool minimized);
void SetTitleNative(void* window, const char* title);
// The window's icon from a picture (0xAARRGGBB, top row first); empty: the system's icon.
void SetIconNative(void* window, const std::vector<std::uint32_t>& argb, std::int32_t width,
                   std::int32_t height);

// ---- input ----
void PumpNative();                         // dispatches every waiting native message
void WaitNative(std::uint32_t timeoutMs);  // until a native message arrives or the time passed
bool CursorPosNative(std::int32_t* x, std::int32_t* y);
bool SetCursorPosNative(std::int32_t x, std::int32_t y);
void CaptureNative(void* window);  // null releases the capture
// Predefined cursors by their IDC_* number, or a cursor (.cur / .ani) file; null on failure.
void* LoadCursorNative(std::int32_t id, const char* file);
void FreeCursorNative(void* cursor);
void UseCursorNative(void* cursor);  // shown over the client areas of the native windows

// ---- dialog ----
// The system's message box; its answer (IDOK, IDYES, IDNO...), 0 when none could be shown.
std::int32_t MessageBoxNative(void* owner, const char* text, const char* caption,
                              std::uint32_t type);

// ---- GL ----
// The 40-byte descriptions of the window's pixel formats that can draw into a window with
// OpenGL in RGBA (`indices` receives the system's index of each).
std::vector<std::vector<std::uint8_t>> PixelFormatsNative(void* window, std::vector<int>* indices);
bool SetPixelFormatNative(void* window, int index);
void* CreateContextNative(void* window);              // not made current
bool MakeCurrentNative(void* window, void* context);  // (null, null): none current
void DeleteContextNative(void* context);
bool SwapBuffersNative(void* window);

// ---- text (win32_font.cpp) ----
// UTF-8 text in the system's interface font (Tahoma 8 points): its size in pixels, and its
// coverage (0..255, top row first, width x height) when drawn.
struct TextImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> coverage;
};
TextImage RasteriseText(const std::string& utf8);
std::int32_t TextWidth(const std::string& utf8);
std::int32_t TextHeight();

}  // namespace brevra::platform::win32

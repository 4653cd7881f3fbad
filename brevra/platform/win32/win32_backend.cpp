// Brevra platform layer: the Win32 backend (the system's own windows, on Windows).
//
// Translates only, like the SDL backend: native windows for top-level windows, their pixel
// formats and WGL contexts, the system's message box, cursors and icons, and native events
// turned into calls of the shared input path (state.h). The window tree, the queue, capture,
// focus and timers live in the shared code. The native half is in the files win32_native.h
// lists; this file never sees <windows.h>.
//
// Implemented: captioned windows (the system's own frame: the outer size is the requested
//   one), borderless pop-ups (a screen-covering pop-up covers the screen; the display mode is
//   never changed), titles, texts and captions in Windows-1252, virtual-key codes with
//   auto-repeat, mouse capture, the real cursor position, predefined and file cursors, class
//   icons, compatibility contexts on the system's pixel formats.
// Missing: child windows have no native counterpart (they are drawn by the library into the
//   parent's frame, as with SDL).
#include <algorithm>  // Required for: std::min
#include <cstdio>     // Required for: std::fprintf
#include <cstring>    // Required for: std::memcmp, std::memcpy

#include "brevra/platform/backend.h"
#include "brevra/platform/gdi.h"
#include "brevra/platform/icon_image.h"
#include "brevra/platform/menu.h"
#include "brevra/platform/state.h"
#include "brevra/platform/win32/win32_native.h"

namespace brevra::platform {
using namespace detail;

namespace {

struct Native {
  void* window = nullptr;
  bool formatsRead = false;
  std::vector<PIXELFORMATDESCRIPTOR> formats;
  std::vector<int> indices;  // the system's index of each format
  bool dying = false;        // the system is destroying the window already
};

Native* NativeOf(Window* w) { return w != nullptr ? static_cast<Native*>(w->native) : nullptr; }

void* NativeWindowOf(HWND hwnd) {
  Native* n = NativeOf(RootOf(FindWindow(hwnd)));
  return n != nullptr ? n->window : nullptr;
}

// ---- native events into the shared input path ----
void OnEvent(const win32::Event& e) {
  switch (e.kind) {
    case win32::EventKind::MouseMove:
      InputMouseMove(e.x, e.y);
      break;
    case win32::EventKind::MouseButton:
      // The press happens where the pointer is; a move to there is reported first if needed.
      if (e.x != S().cursor.x || e.y != S().cursor.y) InputMouseMove(e.x, e.y);
      InputMouseButton(e.button, e.down, e.clicks);
      break;
    case win32::EventKind::Key:
      InputKey(e.key, e.down, e.repeat);
      break;
    case win32::EventKind::Close:
      InputClose(e.window);
      break;
    case win32::EventKind::Minimize:
      InputMinimize(e.window);
      break;
    case win32::EventKind::Restore:
      InputRestore(e.window);
      break;
    case win32::EventKind::ClientResized:
      // The native client area holds the menu bar above the library's client area.
      if (Window* w = FindWindow(e.window); w != nullptr && !w->minimized) {
        InputClientResized(e.window, e.x, e.y - w->menuBar);
      }
      break;
    case win32::EventKind::Moved:
      InputWindowMoved(e.window, e.x, e.y);
      break;
    case win32::EventKind::Exposed:
      InputExposed(e.window);
      break;
    case win32::EventKind::Activate:
      InputActivate(e.window);
      break;
    case win32::EventKind::Deactivate:
      InputDeactivate(e.window);
      break;
    case win32::EventKind::SystemDestroy:
      if (Native* n = NativeOf(FindWindow(e.window))) n->dying = true;
      InputSystemDestroy(e.window);
      break;
  }
}

// ---- init ----
bool InitWin32() {
  std::string error;
  if (!win32::Start(OnEvent, &error)) {
    std::fprintf(stderr, "brevra: no windows: %s\n", error.c_str());
    return false;
  }
  return true;
}

void ShutdownWin32() { win32::Stop(); }

// ---- window ----
void SetNativeIcon(Window* w) {
  Native* n = NativeOf(w);
  const auto* icon = Find<Icon>(w->icon);
  if (n == nullptr || icon == nullptr) return;
  if (icon->file.empty() && icon->id == IDI_APPLICATION) {
    win32::SetIconNative(n->window, {}, 0, 0);  // the system's own application icon
    return;
  }
  const IconImage image = IconImageOf(w->icon);
  if (!image.empty()) win32::SetIconNative(n->window, image.argb, image.width, image.height);
}

void ReadFrame(Window* w) {
  std::int32_t f[4];
  win32::FrameOf(NativeOf(w)->window, f);
  w->frame = RECT{f[0], f[1], f[2], f[3]};
}

bool CreateNative(Window* w) {
  void* window =
      win32::CreateWindowNative(w->self, w->style, w->exStyle, w->x, w->y, std::max(1, w->width),
                                std::max(1, w->height), w->text.c_str());
  if (window == nullptr) return false;
  auto* n = new Native;
  n->window = window;
  w->native = n;
  ReadFrame(w);
  SetNativeIcon(w);
  return true;
}

void DestroyNative(Window* w) {
  Native* n = NativeOf(w);
  if (n == nullptr) return;
  if (!n->dying) win32::DestroyWindowNative(n->window);
  delete n;
  w->native = nullptr;
}

void MoveNative(Window* w) {
  if (Native* n = NativeOf(w)) {
    win32::MoveWindowNative(n->window, w->x, w->y, std::max(1, w->width), std::max(1, w->height));
  }
}

void ShowNative(Window* w) {
  if (Native* n = NativeOf(w)) win32::ShowWindowNative(n->window, w->visible, w->minimized);
}

void SetTitle(Window* w) {
  if (Native* n = NativeOf(w)) win32::SetTitleNative(n->window, w->text.c_str());
}

// ---- input ----
bool Wait(std::uint32_t timeoutMs) {
  // Short naps: timers are checked by the queue between them.
  win32::WaitNative(std::min<std::uint32_t>(timeoutMs, 50));
  return true;
}

bool GetCursorPosWin32(POINT* p) { return win32::CursorPosNative(&p->x, &p->y); }

bool SetCursorPosWin32(std::int32_t x, std::int32_t y) { return win32::SetCursorPosNative(x, y); }

void SetCaptureWin32(bool on) { win32::CaptureNative(on ? NativeWindowOf(S().capture) : nullptr); }

void* CreateCursorWin32(std::int32_t idc, const char* file) {
  return win32::LoadCursorNative(idc, file);
}

// ---- dialog ----
std::int32_t Box(HWND owner, const char* text, const char* caption, UINT type) {
  return win32::MessageBoxNative(NativeWindowOf(owner), text, caption, type);
}

// ---- GL ----
std::vector<PIXELFORMATDESCRIPTOR> Formats(Window* w) {
  Native* n = NativeOf(w);
  if (n == nullptr) return {};
  if (!n->formatsRead) {
    n->formatsRead = true;
    for (const auto& bytes : win32::PixelFormatsNative(n->window, &n->indices)) {
      PIXELFORMATDESCRIPTOR pfd{};
      std::memcpy(&pfd, bytes.data(), std::min(bytes.size(), sizeof pfd));
      n->formats.push_back(pfd);
    }
  }
  return n->formats;
}

void SetFormat(Window* w, const PIXELFORMATDESCRIPTOR& pfd) {
  Native* n = NativeOf(w);
  if (n == nullptr) return;
  for (std::size_t i = 0; i < n->formats.size(); ++i) {
    if (std::memcmp(&n->formats[i], &pfd, sizeof pfd) == 0) {
      win32::SetPixelFormatNative(n->window, n->indices[i]);
      return;
    }
  }
}

void* CreateContext(Window* w) {
  Native* n = NativeOf(w);
  return n != nullptr ? win32::CreateContextNative(n->window) : nullptr;
}

bool MakeCurrent(Window* w, void* context) {
  Native* n = NativeOf(w);
  if (n == nullptr || context == nullptr) return win32::MakeCurrentNative(nullptr, nullptr);
  return win32::MakeCurrentNative(n->window, context);
}

bool Swap(Window* w) {
  Native* n = NativeOf(w);
  if (n == nullptr) return false;
  // Child windows (status bar, image buttons) and menus go over the GL frame just before it is
  // shown.
  CompositeChildren(w);
  ComposeMenus(w);
  return win32::SwapBuffersNative(n->window);
}

const BackendOps kWin32 = {
    .name = "win32",
    .init = InitWin32,
    .shutdown = ShutdownWin32,
    .screenSize = win32::ScreenSize,
    .ticks = win32::Ticks,
    .createWindow = CreateNative,
    .destroyWindow = DestroyNative,
    .moveWindow = MoveNative,
    .showWindow = ShowNative,
    .setTitle = SetTitle,
    .clientResized = nullptr,
    .pumpEvents = win32::PumpNative,
    .waitEvents = Wait,
    .getCursorPos = GetCursorPosWin32,
    .setCursorPos = SetCursorPosWin32,
    .setCapture = SetCaptureWin32,
    .createCursor = CreateCursorWin32,
    .freeCursor = win32::FreeCursorNative,
    .showCursor = win32::UseCursorNative,
    .messageBox = Box,
    .pixelFormats = Formats,
    .setPixelFormat = SetFormat,
    .createContext = CreateContext,
    .makeCurrent = MakeCurrent,
    .deleteContext = win32::DeleteContextNative,
    .swapBuffers = Swap,
};

}  // namespace

namespace detail {
// Named in the backend table (backends.cpp).
const BackendOps& Win32Backend() { return kWin32; }
}  // namespace detail

}  // namespace brevra::platform

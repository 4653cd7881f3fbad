// Brevra platform layer: the Win32 backend's native windows and their events.
//
// One native window per top-level window of the shared layer, of our own native class. Its
// window procedure translates only: each native message becomes one event for the sink
// (win32_native.h), which the backend hands to the shared input path. Nothing is decided here:
// a close request is reported and the window stays until the shared layer destroys it.
//
// Implemented: the shared layer's style bits passed to the system as they are (so a captioned
//   800 x 600 window is 800 x 600 outside, frame and caption included), native frames read
//   back, positions and sizes, visibility and minimising, titles and icons, virtual-key codes
//   with auto-repeat (Alt and F10 are left to the library's menus; Alt+F4 closes), mouse
//   buttons with double clicks, capture, cursor position, predefined and file cursors,
//   activation, exposure, and windows destroyed by the system.
// Missing: child windows have no native counterpart (the library draws them into the frame);
//   the mouse wheel is not reported.
#include "brevra/platform/win32/win32_system.h"

#include <set>

#include "brevra/platform/win32/win32_native.h"

namespace brevra::platform::win32 {
namespace {

constexpr const wchar_t* kClassName = L"BrevraNativeWindow";

struct Info {
  std::uint32_t handle = 0;
  bool ready = false;       // creation is over: events are reported from now on
  bool ownDestroy = false;  // the shared layer asked for the destruction
  bool minimized = false;
};

EventSink g_sink = nullptr;
ATOM g_class = 0;
HCURSOR g_cursor = nullptr;
std::set<HCURSOR> g_fileCursors;  // loaded from files: destroyed when freed

Info* InfoOf(HWND hwnd) { return reinterpret_cast<Info*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void Send(Info* info, EventKind kind, std::int32_t x = 0, std::int32_t y = 0) {
  if (info == nullptr || !info->ready || g_sink == nullptr) return;
  Event e;
  e.kind = kind;
  e.window = info->handle;
  e.x = x;
  e.y = y;
  g_sink(e);
}

POINT ScreenPointOf(HWND hwnd, LPARAM lParam) {
  // Client coordinates as signed 16-bit halves (left of or above the window while captured).
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(hwnd, &p);
  return p;
}

void SendButton(HWND hwnd, Info* info, LPARAM lParam, int button, bool down, int clicks) {
  if (info == nullptr || !info->ready || g_sink == nullptr) return;
  const POINT p = ScreenPointOf(hwnd, lParam);
  Event e;
  e.kind = EventKind::MouseButton;
  e.window = info->handle;
  e.x = p.x;
  e.y = p.y;
  e.button = button;
  e.down = down;
  e.clicks = clicks;
  g_sink(e);
}

void SendKey(Info* info, WPARAM vk, bool down, LPARAM lParam) {
  if (info == nullptr || !info->ready || g_sink == nullptr) return;
  Event e;
  e.kind = EventKind::Key;
  e.window = info->handle;
  e.key = static_cast<std::int32_t>(vk);
  e.down = down;
  e.repeat = down && (lParam & (1 << 30)) != 0;  // the key was already down
  g_sink(e);
}

LRESULT CALLBACK NativeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  Info* info = InfoOf(hwnd);
  switch (message) {
    case WM_MOUSEMOVE: {
      const POINT p = ScreenPointOf(hwnd, lParam);
      Send(info, EventKind::MouseMove, p.x, p.y);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      SendButton(hwnd, info, lParam, 0, message != WM_LBUTTONUP,
                 message == WM_LBUTTONDBLCLK ? 2 : 1);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      SendButton(hwnd, info, lParam, 1, message != WM_RBUTTONUP,
                 message == WM_RBUTTONDBLCLK ? 2 : 1);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      SendButton(hwnd, info, lParam, 2, message != WM_MBUTTONUP,
                 message == WM_MBUTTONDBLCLK ? 2 : 1);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SendKey(info, wParam, true, lParam);
      // Alt+F4 is the system's close request; every other key (Alt and F10 too, which would
      // open the system menu's modal loop) is the library's.
      if (message == WM_SYSKEYDOWN && wParam == VK_F4) break;
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SendKey(info, wParam, false, lParam);
      return 0;
    case WM_SYSCHAR:
      return 0;  // no beep for Alt+letter: the library's menu bar reads those keys
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;  // the menu bar is the library's
      break;
    case WM_CLOSE:
      Send(info, EventKind::Close);
      return 0;  // the shared layer decides; its default handling destroys the window
    case WM_SIZE:
      if (info == nullptr) break;
      if (wParam == SIZE_MINIMIZED) {
        info->minimized = true;
        Send(info, EventKind::Minimize);
      } else if (info->minimized) {
        info->minimized = false;
        Send(info, EventKind::Restore);
      } else {
        Send(info, EventKind::ClientResized, LOWORD(lParam), HIWORD(lParam));
      }
      return 0;
    case WM_MOVE: {
      RECT r;
      if (info != nullptr && !info->minimized && GetWindowRect(hwnd, &r)) {
        Send(info, EventKind::Moved, r.left, r.top);
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      Send(info, EventKind::Exposed);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // every frame covers the client area
    case WM_ACTIVATE:
      Send(info, LOWORD(wParam) == WA_INACTIVE ? EventKind::Deactivate : EventKind::Activate);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && g_cursor != nullptr) {
        SetCursor(g_cursor);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (info != nullptr && !info->ownDestroy) Send(info, EventKind::SystemDestroy);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete info;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// =============================================================================================
// Start-up
// =============================================================================================
bool Start(EventSink sink, std::string* error) {
  g_sink = sink;
  if (g_class != 0) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // Own device contexts: a window keeps its pixel format and the context stays valid.
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = NativeProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  g_class = RegisterClassExW(&wc);
  if (g_class == 0) {
    if (error != nullptr) {
      *error = "the native window class cannot be registered (error " +
               std::to_string(GetLastError()) + ")";
    }
    return false;
  }
  return true;
}

void Stop() {
  g_sink = nullptr;
  g_cursor = nullptr;
  for (HCURSOR c : g_fileCursors) DestroyCursor(c);
  g_fileCursors.clear();
  if (g_class != 0) {
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    g_class = 0;
  }
}

void ScreenSize(std::int32_t* width, std::int32_t* height) {
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
}

std::uint32_t Ticks() { return GetTickCount(); }

// =============================================================================================
// Windows
// =============================================================================================
void* CreateWindowNative(std::uint32_t handle, std::uint32_t style, std::uint32_t exStyle,
                         std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         const char* title) {
  auto* info = new Info;
  info->handle = handle;
  // Shown later, when the shared layer says so; never a child of another native window.
  const DWORD nativeStyle = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_CHILD);
  HWND hwnd = CreateWindowExW(exStyle, kClassName, Widen(title).c_str(), nativeStyle, x, y, width,
                              height, nullptr, nullptr, GetModuleHandleW(nullptr), info);
  if (hwnd == nullptr) {
    delete info;
    return nullptr;
  }
  info->ready = true;
  return hwnd;
}

void FrameOf(void* window, std::int32_t frame[4]) {
  HWND hwnd = static_cast<HWND>(window);
  RECT outer{}, client{};
  POINT origin{0, 0};
  frame[0] = frame[1] = frame[2] = frame[3] = 0;
  if (!GetWindowRect(hwnd, &outer) || !GetClientRect(hwnd, &client) ||
      !ClientToScreen(hwnd, &origin)) {
    return;
  }
  frame[0] = origin.x - outer.left;
  frame[1] = origin.y - outer.top;
  frame[2] = outer.right - (origin.x + client.right);
  frame[3] = outer.bottom - (origin.y + client.bottom);
}

void DestroyWindowNative(void* window) {
  HWND hwnd = static_cast<HWND>(window);
  if (Info* info = InfoOf(hwnd)) info->ownDestroy = true;
  DestroyWindow(hwnd);
}

void MoveWindowNative(void* window, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height) {
  SetWindowPos(static_cast<HWND>(window), nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowWindowNative(void* window, bool visible, bool minimized) {
  HWND hwnd = static_cast<HWND>(window);
  if (!visible) {
    ShowWindow(hwnd, SW_HIDE);
    return;
  }
  if (minimized) {
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
    return;
  }
  ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd);
}

void SetTitleNative(void* window, const char* title) {
  SetWindowTextW(static_cast<HWND>(window), Widen(title).c_str());
}

void SetIconNative(void* window, const std::vector<std::uint32_t>& argb, std::int32_t width,
                   std::int32_t height) {
  HWND hwnd = static_cast<HWND>(window);
  HICON icon = nullptr;
  if (argb.empty() || width <= 0 || height <= 0) {
    icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  } else {
    BITMAPV5HEADER h{};
    h.bV5Size = sizeof h;
    h.bV5Width = width;
    h.bV5Height = -height;  // top row first
    h.bV5Planes = 1;
    h.bV5BitCount = 32;
    h.bV5Compression = BI_BITFIELDS;
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
    h.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&h),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (colour != nullptr && mask != nullptr && bits != nullptr) {
      std::copy(argb.begin(), argb.end(), static_cast<std::uint32_t*>(bits));
      ICONINFO ii{};
      ii.fIcon = TRUE;
      ii.hbmColor = colour;
      ii.hbmMask = mask;
      icon = CreateIconIndirect(&ii);
    }
    if (colour != nullptr) DeleteObject(colour);
    if (mask != nullptr) DeleteObject(mask);
  }
  if (icon == nullptr) return;
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// =============================================================================================
// Input
// =============================================================================================
void PumpNative() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;  // the shared queue has its own quit message
    DispatchMessageW(&m);
  }
}

void WaitNative(std::uint32_t timeoutMs) {
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

bool CursorPosNative(std::int32_t* x, std::int32_t* y) {
  POINT p;
  if (!GetCursorPos(&p)) return false;
  *x = p.x;
  *y = p.y;
  return true;
}

bool SetCursorPosNative(std::int32_t x, std::int32_t y) { return SetCursorPos(x, y) != 0; }

void CaptureNative(void* window) {
  if (window != nullptr) {
    SetCapture(static_cast<HWND>(window));
  } else if (GetCapture() != nullptr) {
    ReleaseCapture();
  }
}

void* LoadCursorNative(std::int32_t id, const char* file) {
  if (file != nullptr) {
    HCURSOR c = LoadCursorFromFileA(file);
    if (c != nullptr) g_fileCursors.insert(c);
    return c;
  }
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(id));
}

void FreeCursorNative(void* cursor) {
  HCURSOR c = static_cast<HCURSOR>(cursor);
  if (c == g_cursor) g_cursor = nullptr;
  if (g_fileCursors.erase(c) != 0) DestroyCursor(c);  // the system's own are shared
}

void UseCursorNative(void* cursor) {
  g_cursor = static_cast<HCURSOR>(cursor);
  if (g_cursor != nullptr) SetCursor(g_cursor);
}

}  // namespace brevra::platform::win32

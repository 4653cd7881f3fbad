// Brevra platform layer: start-up, window classes and the window tree.
//
// The tree is kept here once for every backend; a backend only mirrors top-level windows as
// native windows. Limits: no owned-window z-order beyond creation order, no non-client
// messages (the menu bar is drawn and run by the platform, menu.cpp).
#include <algorithm>   // Required for: std::find, std::remove
#include <cctype>      // Required for: std::toupper
#include <cstring>     // Required for: std::memcpy
#include <functional>  // Required for: std::function (tree walks)

#include "brevra/platform/backend.h"
#include "brevra/platform/menu.h"
#include "brevra/platform/platform.h"
#include "brevra/platform/state.h"

namespace brevra::platform {
using namespace detail;

namespace detail {

// Returns the one process-wide State. It is allocated on first call and never deleted, so code
// that runs during static destruction can still reach it.
State& S() {
  static State& state = *new State();  // outlives static destruction, like the object table
  return state;
}

// Climbs parent handles to the window that has no parent. The result is null if w is null or if an
// ancestor handle no longer resolves.
Window* RootOf(Window* w) {
  while (w != nullptr && w->parent != 0) w = FindWindow(w->parent);
  return w;
}

// Gives the backend's millisecond clock, or 0 before Init or when the backend has no ticks
// function.
std::uint32_t NowMs() {
  return (S().backend != nullptr && S().backend->ticks != nullptr) ? S().backend->ticks() : 0;
}

// Hit-test hook for window regions. It stays null until something assigns it, so callers have to
// check it before calling.
bool (*RegionContains)(HANDLE region, std::int32_t x, std::int32_t y) = nullptr;

namespace {

// Puts the width in the low 16 bits and the height in the high 16 bits, as WM_SIZE and WM_MOVE
// expect. Example: 640 by 480 gives 0x01E00280. The width is masked to 16 bits; the height is
// shifted without masking.
LPARAM PackSize(std::int32_t w, std::int32_t h) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(w) & 0xFFFFu) |
                             (static_cast<std::uint32_t>(h) << 16));
}

// Removes w's handle from its parent's child list, or from the top-level list when w has no
// parent. If the parent handle no longer resolves, nothing is removed.
void Unlink(Window* w) {
  if (w->parent != 0) {
    if (Window* p = FindWindow(w->parent)) {
      p->children.erase(std::remove(p->children.begin(), p->children.end(), w->self),
                        p->children.end());
    }
  } else {
    auto& tops = S().topLevels;
    tops.erase(std::remove(tops.begin(), tops.end(), w->self), tops.end());
  }
}

// Climbs parent links from h and is true when it meets ancestor, including when h is ancestor
// itself. A stale h gives false.
bool IsSelfOrDescendant(HWND ancestor, HWND h) {
  for (Window* w = FindWindow(h); w != nullptr; w = FindWindow(w->parent)) {
    if (w->self == ancestor) return true;
  }
  return false;
}

// Scans top-levels from the back, newest first, and returns the first one that is visible and not
// being destroyed, or 0. The result becomes the new foreground window.
HWND TopmostVisible() {
  for (auto it = S().topLevels.rbegin(); it != S().topLevels.rend(); ++it) {
    Window* w = FindWindow(*it);
    if (w != nullptr && w->visible && !w->destroying) return *it;
  }
  return 0;
}

// The window's last moments, after its WM_DESTROY: nothing refers to it any more.
void Forget(Window* w) {
  // The order matters. Capture and hover are cleared first, then each subsystem drops its
  // references by handle. The native window is destroyed before the handle is unlinked and
  // removed, and only then is foreground recomputed, so TopmostVisible can no longer pick this
  // window.
  State& s = S();
  const HWND h = w->self;
  // Releasing the capture also releases the native mouse capture when the backend supports it.
  if (s.capture == h) {
    s.capture = 0;
    if (s.backend != nullptr && s.backend->setCapture != nullptr) s.backend->setCapture(false);
  }
  if (s.hover == h) s.hover = 0;
  MenuWindowGone(h);
  KillTimers(h);
  DropQueued(h);
  ReleaseContextsOf(h);
  ReleaseDCsOf(h);
  // The window owns its region object, so the region is freed with it.
  if (w->region != 0) RemoveObject(w->region);
  // Only top-level windows have a native counterpart; children exist only in this tree.
  if (w->topLevel() && s.backend != nullptr) s.backend->destroyWindow(w);
  Unlink(w);
  RemoveObject(h);
  // Focus follows the foreground: a window that held focus passes it to the new foreground, which
  // may be 0.
  if (s.foreground == h) s.foreground = TopmostVisible();
  if (s.focus == h) s.focus = s.foreground;
}

// Marks the window destroying before anything else, so a DestroyWindow or DestroyTree call made
// from inside a WM_DESTROY handler returns early. Children are destroyed, messaged and forgotten
// before the parent gets its own WM_DESTROY.
void DestroyTree(HWND h) {
  Window* w = FindWindow(h);
  if (w == nullptr || w->destroying) return;
  w->destroying = true;
  // Works on a copy because each child's Forget unlinks it from w->children during the loop.
  const std::vector<HWND> children = w->children;
  for (HWND c : children) DestroyTree(c);
  SendMessage(h, WM_DESTROY, 0, 0);
  // Looks the window up again instead of reusing w, so a window whose object is already gone is
  // not touched.
  if ((w = FindWindow(h)) != nullptr) Forget(w);
}

}  // namespace

// Runs after a client area changes size. It tells the backend about top-levels, re-docks status
// bar children, marks the window for repaint and delivers WM_SIZE either at once (send) or through
// the queue.
void ClientSizeChanged(Window* w, bool send) {
  const HWND h = w->self;
  if (w->topLevel() && S().backend != nullptr && S().backend->clientResized != nullptr) {
    S().backend->clientResized(w);
  }
  // Iterates a copy so that changes to the child list during placement cannot break the loop.
  for (HWND c : std::vector<HWND>(w->children)) {
    if (Window* child = FindWindow(c); child != nullptr && IsStatusClass(child)) {
      PlaceStatusWindow(child);
    }
  }
  // The backend callback may have removed the window; if so, stop here.
  if ((w = FindWindow(h)) == nullptr) return;
  w->invalid = true;
  // A minimized window reports SIZE_MINIMIZED; no maximized state is tracked.
  const WPARAM kind = w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED;
  const LPARAM size = PackSize(w->clientWidth(), w->clientHeight());
  if (send) {
    SendMessage(h, WM_SIZE, kind, size);
  } else {
    Post(h, WM_SIZE, kind, size);
  }
}

// Tears down every window without sending any message, children before parents. Each window goes
// through Forget, so timers, queued messages, contexts and native windows are still released.
void DestroyAllWindowsQuietly() {
  State& s = S();
  // No messages: the program is going away and its window procedures may be gone already.
  const std::vector<HWND> all = s.topLevels;
  std::function<void(HWND)> kill = [&](HWND hwnd) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) return;
    // Marking the window destroying keeps TopmostVisible from picking windows that are not yet
    // forgotten.
    w->destroying = true;
    for (HWND c : std::vector<HWND>(w->children)) kill(c);
    if ((w = FindWindow(hwnd)) != nullptr) Forget(w);
  };
  for (HWND h : all) kill(h);
}

}  // namespace detail

// =============================================================================================
// Start-up
// =============================================================================================
bool Init(Backend backend) {
  State& s = S();
  // Calling again with the same backend does nothing and reports success. A different backend
  // first shuts down the current one, which destroys all windows.
  if (s.backend != nullptr) {
    if (s.kind == backend) return true;
    Shutdown();
  }
  const BackendOps* ops = BackendFor(backend);
  if (ops == nullptr) return false;  // not built on this system
  // The backend is recorded only after its init succeeds, so a failed Init leaves the platform
  // uninitialized.
  if (!ops->init()) return false;
  s.backend = ops;
  s.kind = backend;
  return true;
}

void Shutdown() {
  State& s = S();
  // The current rendering context is unbound before windows and their device contexts are
  // released.
  if (s.backend != nullptr && s.currentRC != 0) {
    s.backend->makeCurrent(nullptr, nullptr);
  }
  s.currentRC = s.currentDC = s.currentWindow = 0;
  // Windows go first and quietly; classes and the top-level list are cleared only after every
  // window has been forgotten.
  DestroyAllWindowsQuietly();
  ResetResources();
  ResetMenus();
  RemoveAllObjects();  // contexts and cursors still find their backend here
  ClearQueue();
  ResetInput();
  s.classes.clear();
  s.topLevels.clear();
  // The backend shuts down last, after every object that might still call into it.
  if (s.backend != nullptr) s.backend->shutdown();
  s.backend = nullptr;
  // Clearing the flag lets EnsureInitialized start the platform again after an explicit Shutdown.
  s.autoInitTried = false;
}

bool IsInitialized() { return S().backend != nullptr; }

Backend CurrentBackend() { return S().kind; }

// Lazy start used by window creation and metrics calls. It tries the native backend once; after a
// failure every later call returns false until Shutdown clears the flag.
bool EnsureInitialized() {
  State& s = S();
  if (s.backend != nullptr) return true;
  if (s.autoInitTried) return false;  // tried once and failed: do not retry on every call
  s.autoInitTried = true;
  return Init(Backend::Native);
}

// Returns the same constant for every module name.
HINSTANCE GetModuleHandle(const char* /*moduleName*/) { return 0x00010000u; }

// Always SW_SHOWDEFAULT, which ShowWindow treats like SW_SHOWNORMAL: visible and not minimized.
std::int32_t GetStartupShowCommand() { return SW_SHOWDEFAULT; }

// =============================================================================================
// Window classes
// =============================================================================================
namespace {

// Registers a class under its name and returns 0 for a missing or empty name or a duplicate. The
// stored copy points its name and menu-name at the entry's own strings, so the caller's buffers
// need not outlive registration. Atoms are handed out in order from a counter.
ATOM AddClass(const WNDCLASSEX& wc) {
  if (wc.lpszClassName == nullptr || wc.lpszClassName[0] == '\0') return 0;
  State& s = S();
  std::string name = wc.lpszClassName;
  if (s.classes.count(name) != 0) return 0;
  WindowClass& c = s.classes[name];
  c.name = name;
  c.menuName = wc.lpszMenuName != nullptr ? wc.lpszMenuName : "";
  c.wc = wc;
  c.wc.lpszClassName = c.name.c_str();
  c.wc.lpszMenuName = wc.lpszMenuName != nullptr ? c.menuName.c_str() : nullptr;
  c.atom = s.nextAtom++;
  return c.atom;
}

}  // namespace

// Converts the class to the extended form. WNDCLASS has no small icon, so the large icon fills
// that field too.
ATOM RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr) return 0;
  WNDCLASSEX ex;
  ex.cbSize = 48;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  ex.hIconSm = wc->hIcon;
  return AddClass(ex);
}

ATOM RegisterClassEx(const WNDCLASSEX* wc) { return wc == nullptr ? 0 : AddClass(*wc); }

// Copies the stored class data. out may be null when only the class's existence is being tested;
// the instance is ignored.
bool GetClassInfoEx(HINSTANCE /*instance*/, const char* className, WNDCLASSEX* out) {
  if (className == nullptr) return false;
  auto it = S().classes.find(className);
  if (it == S().classes.end()) return false;
  if (out != nullptr) {
    *out = it->second.wc;
    out->cbSize = 48;
  }
  return true;
}

// Fails for unknown names, and also while any window in the tree, top-level or child at any depth,
// still uses the class.
bool UnregisterClass(const char* className, HINSTANCE /*instance*/) {
  if (className == nullptr) return false;
  auto it = S().classes.find(className);
  if (it == S().classes.end()) return false;
  // A class in use stays.
  std::function<bool(HWND)> uses = [&](HWND h) {
    Window* w = FindWindow(h);
    if (w == nullptr) return false;
    if (w->className == it->first) return true;
    return std::any_of(w->children.begin(), w->children.end(), uses);
  };
  if (std::any_of(S().topLevels.begin(), S().topLevels.end(), uses)) return false;
  S().classes.erase(it);
  return true;
}

// =============================================================================================
// Windows
// =============================================================================================
HWND CreateWindowEx(UINT exStyle, const char* className, const char* windowName, UINT style,
                    std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  // Creation starts the backend if needed. A child needs a live parent; for any other window the
  // parent argument is dropped, so pop-ups and overlapped windows are always top-level.
  if (!EnsureInitialized() || className == nullptr) return 0;
  State& s = S();
  auto cls = s.classes.find(className);
  if (cls == s.classes.end()) return 0;
  const bool child = (style & WS_CHILD) != 0;
  if (child && FindWindow(parent) == nullptr) return 0;
  if (!child) parent = 0;  // an owner is not a parent here

  auto [h, w] = Make<Window>();
  w->self = h;
  w->className = cls->first;
  w->classStyle = cls->second.wc.style;
  w->proc = cls->second.wc.lpfnWndProc;
  w->cursor = cls->second.wc.hCursor;
  w->icon = cls->second.wc.hIcon;
  w->background = cls->second.wc.hbrBackground;
  w->style = style;
  w->exStyle = exStyle;
  w->parent = parent;
  // For a child, the menu argument carries its control id, which GetDlgCtrlID later returns.
  w->id = child ? static_cast<std::int32_t>(menu) : 0;
  w->text = windowName != nullptr ? windowName : "";
  // CW_USEDEFAULT puts the window at the origin; a default size is only given to overlapped
  // windows (a pop-up or child without a size stays empty).
  if (x == CW_USEDEFAULT) x = y = 0;
  // When x was CW_USEDEFAULT, y has already been forced to 0 whatever it held. This line covers a
  // default y with a real x.
  if (y == CW_USEDEFAULT) y = 0;
  // Example: an overlapped window given a CW_USEDEFAULT width becomes 640 by 480, and its height
  // argument is ignored; a child or pop-up becomes 0 by 0.
  if (width == CW_USEDEFAULT) {
    const bool overlapped = !child && (style & WS_POPUP) == 0;
    width = overlapped ? 640 : 0;
    height = overlapped ? 480 : 0;
  }
  if (height == CW_USEDEFAULT) height = 0;
  w->x = x;
  w->y = y;
  // Negative sizes are clamped to zero.
  w->width = std::max(0, width);
  w->height = std::max(0, height);
  w->visible = (style & WS_VISIBLE) != 0;
  w->minimized = (style & WS_MINIMIZE) != 0;
  // Every new window starts out needing a full paint with a background erase.
  w->invalid = true;
  w->erase = true;

  if (child) {
    FindWindow(parent)->children.push_back(h);
  } else {
    // The native window exists before WM_CREATE, so the procedure can already rely on it. If the
    // backend fails, the handle is dropped and 0 returned without any message being sent.
    if (!s.backend->createWindow(w)) {
      RemoveObject(h);
      return 0;
    }
    s.topLevels.push_back(h);
  }

  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = w->width;
  cs.cy = w->height;
  cs.x = w->x;
  cs.y = w->y;
  cs.style = style;
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // A WM_CREATE result of -1 aborts creation: the window is destroyed, which sends WM_DESTROY, and
  // the caller gets 0. The CREATESTRUCT lives on this stack, so its ticket only means something
  // during this send.
  if (SendMessage(h, WM_CREATE, 0, PackPointer(&cs)) == -1) {
    DestroyWindow(h);
    return 0;
  }
  // Each send can run user code that destroys the window, so the pointer is looked up again after
  // every one.
  if ((w = FindWindow(h)) == nullptr) return 0;  // it destroyed itself
  // The first WM_SIZE gives the procedure its client size before the window is first shown.
  SendMessage(h, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
              PackSize(w->clientWidth(), w->clientHeight()));
  if ((w = FindWindow(h)) == nullptr) return 0;
  // Only a visible top-level is shown natively and takes foreground and focus; children and hidden
  // windows leave both unchanged.
  if (w->topLevel() && w->visible) {
    s.backend->showWindow(w);
    s.foreground = s.focus = h;
  }
  return h;
}

// Returns false without doing anything for unknown handles and for windows already being
// destroyed.
bool DestroyWindow(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr || w->destroying) return false;
  DestroyTree(hwnd);
  return true;
}

bool IsWindow(HWND hwnd) { return FindWindow(hwnd) != nullptr; }

// A window is not its own child. Otherwise the result is true when parent exists and hwnd lies
// anywhere below it.
bool IsChild(HWND parent, HWND hwnd) {
  return parent != hwnd && FindWindow(parent) != nullptr && IsSelfOrDescendant(parent, hwnd);
}

// Returns the previous visibility, not success. Any command not listed shows the window and leaves
// its minimized state alone.
bool ShowWindow(HWND hwnd, std::int32_t cmdShow) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr) return false;
  const bool wasVisible = w->visible;
  const bool wasMinimized = w->minimized;
  switch (cmdShow) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->visible = true;
      w->minimized = true;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      w->visible = true;
      w->minimized = false;
      break;
    default:
      w->visible = true;
      break;
  }
  if (w->visible)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  // A window that becomes visible is scheduled for a full repaint with erase.
  if (w->visible && !wasVisible) w->invalid = w->erase = true;
  State& s = S();
  if (w->topLevel()) {
    s.backend->showWindow(w);
    if (w->visible && !wasVisible) s.foreground = s.focus = hwnd;
    // Hiding the foreground window passes foreground and focus to the topmost visible top-level
    // that remains, or 0.
    if (!w->visible && s.foreground == hwnd) s.focus = s.foreground = TopmostVisible();
  }
  // Minimizing or restoring changes the client size, so it sends WM_SIZE and re-docks status bars
  // at once.
  if (w->minimized != wasMinimized) ClientSizeChanged(w, true);
  return wasVisible;
}

// True only if the window and every ancestor up to its top-level are visible; a broken parent
// chain counts as hidden.
bool IsWindowVisible(HWND hwnd) {
  for (Window* w = FindWindow(hwnd); w != nullptr; w = FindWindow(w->parent)) {
    if (!w->visible) return false;
    if (w->parent == 0) return true;
  }
  return false;
}

bool SetWindowText(HWND hwnd, const char* text) {
  if (FindWindow(hwnd) == nullptr) return false;
  // As the system does: the window's procedure gets WM_SETTEXT, whose default handling stores
  // the text and retitles the native window.
  return SendMessage(hwnd, WM_SETTEXT, 0, PackPointer(text != nullptr ? text : "")) != 0;
}

// Copies at most size-1 bytes, always writes a terminator and returns the number of bytes copied.
// Example: the text "Hello" into size 4 gives "Hel" and 3.
std::int32_t GetWindowText(HWND hwnd, char* buffer, std::int32_t size) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr || buffer == nullptr || size <= 0) return 0;
  const std::size_t n = std::min(w->text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = '\0';
  return static_cast<std::int32_t>(n);
}

// Client coordinates always start at 0,0.
bool GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr || rect == nullptr) return false;
  *rect = RECT{0, 0, w->clientWidth(), w->clientHeight()};
  return true;
}

// Gives the rectangle in screen coordinates. A child's x,y are relative to its parent's client
// area, so the origin is converted through the parent.
bool GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr || rect == nullptr) return false;
  POINT origin{w->x, w->y};
  if (w->parent != 0) ClientToScreen(w->parent, &origin);
  *rect = RECT{origin.x, origin.y, origin.x + w->width, origin.y + w->height};
  return true;
}

// Stores the coordinates as given and clamps the sizes at zero. A move sends WM_MOVE with the new
// client origin in the parent's client coordinates, or in screen coordinates for a top-level. A
// changed client size then sends WM_SIZE.
bool MoveWindow(HWND hwnd, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                bool repaint) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr) return false;
  const std::int32_t oldW = w->clientWidth(), oldH = w->clientHeight();
  const bool moved = x != w->x || y != w->y;
  w->x = x;
  w->y = y;
  w->width = std::max(0, width);
  w->height = std::max(0, height);
  if (w->topLevel()) S().backend->moveWindow(w);
  if (repaint) w->invalid = true;
  if (moved) {
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    if (w->parent != 0) ScreenToClient(w->parent, &client);
    SendMessage(hwnd, WM_MOVE, 0, PackSize(client.x, client.y));
    // If the WM_MOVE handler destroyed the window, the call still reports success.
    if ((w = FindWindow(hwnd)) == nullptr) return true;
  }
  if (w->clientWidth() != oldW || w->clientHeight() != oldH) ClientSizeChanged(w, true);
  return true;
}

HWND GetParent(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w != nullptr ? w->parent : 0;
}

std::int32_t GetDlgCtrlID(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w != nullptr ? w->id : 0;
}

std::uint32_t GetWindowStyle(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w != nullptr ? w->style : 0;
}

WNDPROC GetWindowProc(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w != nullptr ? w->proc : nullptr;
}

// Climbs to the top-level, adding each window's position, frame left and top, and menu bar height.
// Example: a frameless child at 10,20 inside a top-level at 100,100 with frame 4,30 and a 20-pixel
// menu bar maps client 0,0 to 114,170.
bool ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr || point == nullptr) return false;
  for (; w != nullptr; w = FindWindow(w->parent)) {
    point->x += w->x + w->frame.left;
    point->y += w->y + w->frame.top + w->menuBar;
    if (w->parent == 0) break;
  }
  return true;
}

// Inverse of ClientToScreen: subtracts the screen position of hwnd's client origin.
bool ScreenToClient(HWND hwnd, POINT* point) {
  if (point == nullptr) return false;
  POINT origin{0, 0};
  if (!ClientToScreen(hwnd, &origin)) return false;
  point->x -= origin.x;
  point->y -= origin.y;
  return true;
}

// Only screen width and height are answered. Every other index returns 0, and so does every index
// when the platform fails to start.
std::int32_t GetSystemMetrics(std::int32_t index) {
  if (!EnsureInitialized()) return 0;
  std::int32_t w = 0, h = 0;
  S().backend->screenSize(&w, &h);
  switch (index) {
    case SM_CXSCREEN:
      return w;
    case SM_CYSCREEN:
      return h;
    default:
      return 0;
  }
}

// The window takes ownership of the region. A different previous region is freed now, and the
// current one is freed when the window is forgotten. Passing the same handle again keeps it.
bool SetWindowRgn(HWND hwnd, HANDLE region, bool redraw) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr) return false;
  if (w->region != 0 && w->region != region) RemoveObject(w->region);
  w->region = region;
  if (redraw) w->invalid = true;
  return true;
}

HANDLE GetWindowRgn(HWND hwnd) {
  Window* w = FindWindow(hwnd);
  return w != nullptr ? w->region : 0;
}

// ---- properties (names compare without regard to case, as atoms do) ----
namespace {
// Upper-cases each byte, so "MyProp" and "myprop" become the same key; a null name becomes empty.
std::string PropKey(const char* name) {
  std::string k = name != nullptr ? name : "";
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}
}  // namespace

bool SetProp(HWND hwnd, const char* name, HANDLE data) {
  Window* w = FindWindow(hwnd);
  // Empty names are refused here, so no empty key is ever stored.
  if (w == nullptr || name == nullptr || name[0] == '\0') return false;
  w->props[PropKey(name)] = data;
  return true;
}

HANDLE GetProp(HWND hwnd, const char* name) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr || name == nullptr) return 0;
  auto it = w->props.find(PropKey(name));
  return it == w->props.end() ? 0 : it->second;
}

// Returns the stored handle, or 0 when the name is absent; this cannot be told apart from a stored
// 0.
HANDLE RemoveProp(HWND hwnd, const char* name) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr || name == nullptr) return 0;
  auto it = w->props.find(PropKey(name));
  if (it == w->props.end()) return 0;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

// =============================================================================================
// Pointer tickets for message parameters
// =============================================================================================
namespace {
// One slot of a 256-entry ring. Its ticket number stands in for a pointer inside a message LPARAM.
struct Ticket {
  LPARAM ticket = 0;
  const void* pointer = nullptr;
};
Ticket g_tickets[256];
std::uint32_t g_nextTicket = 1;
}  // namespace

LPARAM PackPointer(const void* pointer) {
  if (pointer == nullptr) return 0;
  // Positive, never 0; wraps within 31 bits.
  const LPARAM t = static_cast<LPARAM>(g_nextTicket);
  g_nextTicket = g_nextTicket >= 0x7FFFFFFFu ? 1 : g_nextTicket + 1;
  // The slot is chosen by the low 8 bits, so a slot is overwritten 256 packs later. Example:
  // ticket 257 takes ticket 1's slot, and unpacking 1 then yields null.
  g_tickets[static_cast<std::uint32_t>(t) & 0xFF] = Ticket{t, pointer};
  return t;
}

// Yields null for zero, negative or expired tickets. A ticket matches only while its slot still
// holds that exact number.
const void* UnpackPointer(LPARAM ticket) {
  if (ticket <= 0) return nullptr;
  const Ticket& slot = g_tickets[static_cast<std::uint32_t>(ticket) & 0xFF];
  return slot.ticket == ticket ? slot.pointer : nullptr;
}

// =============================================================================================
// Status window
// =============================================================================================
namespace {
constexpr const char* kStatusClass = "brevra_status";

// Procedure for status bar children. Text and edge arrays arrive as pointer tickets in lParam.
LRESULT StatusProc(HWND hwnd, std::int32_t message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindow(hwnd);
  if (w == nullptr) return 0;
  switch (message) {
    case WM_CREATE:
      // The part texts start as one entry holding the creation text, and the bar is docked at
      // once.
      w->partTexts.assign(1, w->text);
      PlaceStatusWindow(w);
      return 0;
    case WM_SETTEXT: {
      const char* text = static_cast<const char*>(UnpackPointer(lParam));
      return StatusSetText(hwnd, 0, text) ? 1 : 0;
    }
    case SB_SETTEXT: {
      const char* text = static_cast<const char*>(UnpackPointer(lParam));
      // Only the low byte of wParam selects the part.
      return StatusSetText(hwnd, wParam & 0xFF, text) ? 1 : 0;
    }
    case SB_SETPARTS:
      return StatusSetParts(hwnd, wParam, static_cast<const std::int32_t*>(UnpackPointer(lParam)))
                 ? 1
                 : 0;
    case SB_GETPARTS: {
      // LParam may lead to an array of WParam edges to fill; the answer is the part count.
      auto* out =
          const_cast<std::int32_t*>(static_cast<const std::int32_t*>(UnpackPointer(lParam)));
      const auto n = static_cast<std::int32_t>(w->parts.size());
      // Copies up to wParam edges when lParam leads to a buffer. The reported count is at least 1,
      // because a bar without parts still has one.
      for (std::int32_t i = 0; out != nullptr && i < std::min(n, wParam); ++i) out[i] = w->parts[i];
      return std::max<std::int32_t>(n, 1);
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Painting only validates the window; this procedure draws nothing.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Registers the status class on first use; later calls find it and return.
void EnsureStatusClass() {
  if (S().classes.count(kStatusClass) != 0) return;
  WNDCLASSEX wc;
  wc.cbSize = 48;
  wc.lpfnWndProc = StatusProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = kStatusClass;
  AddClass(wc);
}
}  // namespace

namespace detail {
bool IsStatusClass(const Window* w) { return w->className == kStatusClass; }

// Docks the bar to the bottom of the parent's client area at full width. Example: with a bar
// height of 20, a 400 by 300 client puts it at y 280, 400 wide and 20 high; a client shorter than
// the bar gives y 0 and the client's height.
void PlaceStatusWindow(Window* status) {
  Window* parent = FindWindow(status->parent);
  if (parent == nullptr) return;
  status->x = 0;
  status->y = std::max(0, parent->clientHeight() - kStatusHeight);
  status->width = parent->clientWidth();
  status->height = std::min(kStatusHeight, parent->clientHeight());
  status->invalid = true;
}
}  // namespace detail

// Forces WS_CHILD and zero geometry, because the WM_CREATE handler places the bar. The id travels
// in the menu argument.
HWND CreateStatusWindow(std::int32_t style, const char* text, HWND parent, UINT id) {
  if (!EnsureInitialized() || FindWindow(parent) == nullptr) return 0;
  EnsureStatusClass();
  return CreateWindowEx(0, kStatusClass, text, static_cast<UINT>(style) | WS_CHILD, 0, 0, 0, 0,
                        parent, id, GetModuleHandle(nullptr), nullptr);
}

namespace {
Window* FindStatus(HWND status) {
  Window* w = FindWindow(status);
  return (w != nullptr && IsStatusClass(w)) ? w : nullptr;
}
}  // namespace

// Stores up to 256 edges. A count of 0 clears the edges but keeps one text slot; texts beyond the
// new count are dropped and earlier ones kept.
bool StatusSetParts(HWND status, std::int32_t count, const std::int32_t* edges) {
  Window* w = FindStatus(status);
  if (w == nullptr || count < 0 || count > 256 || (count > 0 && edges == nullptr)) return false;
  w->parts.assign(edges, edges + count);
  w->partTexts.resize(static_cast<std::size_t>(std::max(1, count)));
  w->invalid = true;
  return true;
}

// The part must lie within the current part count, with part 0 always allowed. Setting part 0 also
// updates the window text, so GetWindowText reads it.
bool StatusSetText(HWND status, std::int32_t part, const char* text) {
  Window* w = FindStatus(status);
  if (w == nullptr || part < 0 || part > 255) return false;
  if (static_cast<std::size_t>(part) >= std::max<std::size_t>(1, w->parts.size())) return false;
  if (w->partTexts.size() <= static_cast<std::size_t>(part)) w->partTexts.resize(part + 1);
  w->partTexts[part] = text != nullptr ? text : "";
  if (part == 0) w->text = w->partTexts[0];
  w->invalid = true;
  return true;
}

// Returns an empty string for unknown windows or for parts out of range.
std::string StatusText(HWND status, std::int32_t part) {
  Window* w = FindStatus(status);
  if (w == nullptr || part < 0 || static_cast<std::size_t>(part) >= w->partTexts.size()) return {};
  return w->partTexts[part];
}

std::vector<std::int32_t> StatusParts(HWND status) {
  Window* w = FindStatus(status);
  return w != nullptr ? w->parts : std::vector<std::int32_t>{};
}

}  // namespace brevra::platform

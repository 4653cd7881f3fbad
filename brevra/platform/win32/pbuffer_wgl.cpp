// Brevra platform layer: off-screen OpenGL on Windows. See pbuffer.h.
//
// There is no EGL on Windows: a buffer is a hidden window of the buffer's size (never shown,
// so nothing reaches the screen) with a double-buffered WGL pixel format. Nothing is ever
// swapped, so what was drawn stays in the back buffer, which is the default read buffer.
// A configuration is a pixel format chosen once on a hidden helper window of its own; a
// context made on that helper can be made current on every buffer of the same configuration.
//
// Limits: the buffer is as large as the system lets a window be.
#include "brevra/platform/win32/win32_system.h"

#include <memory>
#include <vector>

#include "brevra/platform/pbuffer.h"

namespace brevra::platform::pbuffer {
namespace {

constexpr const wchar_t* kClassName = L"BrevraOffscreenBuffer";

struct ConfigRecord {
  Config wanted;
  Config got;
  int format = 0;
  PIXELFORMATDESCRIPTOR pfd{};
  HWND helper = nullptr;
};

std::string g_error;
bool g_tried = false;
bool g_usable = false;
std::vector<std::unique_ptr<ConfigRecord>>& Configs() {
  static auto& configs = *new std::vector<std::unique_ptr<ConfigRecord>>();
  return configs;
}

void fail(const char* what) {
  g_error = std::string(what) + " (error " + std::to_string(GetLastError()) + ")";
}

bool RegisterBufferClass() {
  static ATOM atom = 0;
  if (atom != 0) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;  // the device context, and its pixel format, stay with the window
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  atom = RegisterClassExW(&wc);
  if (atom == 0) fail("the off-screen window class cannot be registered");
  return atom != 0;
}

HWND HiddenWindow(int width, int height) {
  if (!RegisterBufferClass()) return nullptr;
  HWND hwnd = CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, width > 0 ? width : 1,
                              height > 0 ? height : 1, nullptr, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
  if (hwnd == nullptr) fail("no hidden window for an off-screen buffer");
  return hwnd;
}

bool ApplyFormat(HWND hwnd, const ConfigRecord& c) {
  HDC dc = GetDC(hwnd);
  const bool ok = dc != nullptr && SetPixelFormat(dc, c.format, &c.pfd) != 0;
  if (!ok) fail("SetPixelFormat refused the off-screen format");
  return ok;
}

ConfigRecord* chooseConfig(const Config& wanted) {
  for (const auto& c : Configs()) {
    if (c->wanted.depthBits == wanted.depthBits && c->wanted.stencilBits == wanted.stencilBits &&
        c->wanted.alphaBits == wanted.alphaBits) {
      return c.get();
    }
  }
  auto c = std::make_unique<ConfigRecord>();
  c->wanted = wanted;
  c->helper = HiddenWindow(1, 1);
  if (c->helper == nullptr) return nullptr;
  HDC dc = GetDC(c->helper);
  PIXELFORMATDESCRIPTOR want{};
  want.nSize = sizeof want;
  want.nVersion = 1;
  want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  want.iPixelType = PFD_TYPE_RGBA;
  want.cColorBits = 32;
  want.cAlphaBits = static_cast<BYTE>(wanted.alphaBits);
  want.cDepthBits = static_cast<BYTE>(wanted.depthBits);
  want.cStencilBits = static_cast<BYTE>(wanted.stencilBits);
  want.iLayerType = PFD_MAIN_PLANE;
  c->format = dc != nullptr ? ChoosePixelFormat(dc, &want) : 0;
  if (c->format == 0 || DescribePixelFormat(dc, c->format, sizeof c->pfd, &c->pfd) == 0) {
    fail("no pixel format for OpenGL in a window");
    DestroyWindow(c->helper);
    return nullptr;
  }
  if (!ApplyFormat(c->helper, *c)) {
    DestroyWindow(c->helper);
    return nullptr;
  }
  c->got = Config{c->pfd.cDepthBits, c->pfd.cStencilBits, c->pfd.cAlphaBits};
  Configs().push_back(std::move(c));
  return Configs().back().get();
}

}  // namespace

void* Display() {
  if (!g_tried) {
    g_tried = true;
    // Usable when a context can be made at all (a system without an OpenGL driver refuses).
    ConfigRecord* c = chooseConfig(Config{});
    void* context = c != nullptr ? CreateContext(c) : nullptr;
    g_usable = context != nullptr;
    DestroyContext(context);
  }
  return g_usable ? reinterpret_cast<void*>(Configs().front().get()) : nullptr;
}

const std::string& LastError() { return g_error; }

Config ClosestConfig(const Config& wanted) {
  const ConfigRecord* c = chooseConfig(wanted);
  return c != nullptr ? c->got : Config{0, 0, 0};
}

void* CreateContext(void* config, void* shareWith) {
  auto* c = static_cast<ConfigRecord*>(config);
  if (c == nullptr) return nullptr;
  HGLRC context = wglCreateContext(GetDC(c->helper));
  if (context == nullptr) {
    fail("wglCreateContext failed");
    return nullptr;
  }
  if (shareWith != nullptr) wglShareLists(static_cast<HGLRC>(shareWith), context);
  return context;
}

void DestroyContext(void* context) {
  if (context == nullptr) return;
  if (wglGetCurrentContext() == context) ReleaseCurrent();
  wglDeleteContext(static_cast<HGLRC>(context));
}

void ReleaseCurrent() { wglMakeCurrent(nullptr, nullptr); }

Pbuffer::Pbuffer(Pbuffer&& other) noexcept { *this = std::move(other); }

Pbuffer& Pbuffer::operator=(Pbuffer&& other) noexcept {
  if (this != &other) {
    destroy();
    std::swap(surface_, other.surface_);
    std::swap(context_, other.context_);
    std::swap(config_, other.config_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
  }
  return *this;
}

Pbuffer::~Pbuffer() { destroy(); }

bool Pbuffer::create(int width, int height, const Config& config, bool withContext) {
  destroy();
  if (Display() == nullptr) return false;
  ConfigRecord* c = chooseConfig(config);
  if (c == nullptr) return false;
  HWND hwnd = HiddenWindow(width, height);
  if (hwnd == nullptr) return false;
  if (!ApplyFormat(hwnd, *c)) {
    DestroyWindow(hwnd);
    return false;
  }
  surface_ = hwnd;
  config_ = c;
  width_ = width;
  height_ = height;
  if (withContext) {
    context_ = CreateContext(c);
    if (context_ == nullptr) {
      destroy();
      return false;
    }
  }
  return true;
}

void Pbuffer::destroy() {
  if (context_ != nullptr) {
    DestroyContext(context_);
    context_ = nullptr;
  }
  if (surface_ != nullptr) {
    HWND hwnd = static_cast<HWND>(surface_);
    if (wglGetCurrentDC() == GetDC(hwnd)) ReleaseCurrent();
    DestroyWindow(hwnd);
    surface_ = nullptr;
  }
  config_ = nullptr;
  width_ = height_ = 0;
}

bool Pbuffer::makeCurrent(void* context) const {
  if (surface_ == nullptr) return false;
  void* ctx = context != nullptr ? context : context_;
  if (!wglMakeCurrent(GetDC(static_cast<HWND>(surface_)), static_cast<HGLRC>(ctx))) {
    fail("wglMakeCurrent failed");
    return false;
  }
  return true;
}

}  // namespace brevra::platform::pbuffer

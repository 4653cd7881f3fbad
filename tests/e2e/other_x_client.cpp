// other-x-client: another X client acting on the desktop, for the end-to-end tests.
//   other-x-client destroy WINDOW-ID   destroys the window (XDestroyWindow), as a foreign client
//                                      may; exit 0 once the server has done it
//   other-x-client window TITLE        maps a 200 x 100 window titled TITLE and keeps it until
//                                      it is closed or the process is ended (another
//                                      application to switch to); prints its id first
//   other-x-client wm-ready SECONDS    waits at most SECONDS for a window manager that has
//                                      finished starting: one that answers a frame-extents
//                                      request for a new window (it does so only from its
//                                      event loop); exit 0 when it did, 1 when not in time
// The window id is decimal or 0x hex; DISPLAY is used.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/select.h>  // Required for: select (bounded waits on the connection)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Destroy(Display* display, const char* id) {
  char* end = nullptr;
  const unsigned long window = std::strtoul(id, &end, 0);
  if (end == id || *end != '\0' || window == 0) {
    std::fprintf(stderr, "other-x-client: not a window id: %s\n", id);
    return 2;
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  return 0;
}

int OpenWindow(Display* display, const char* title) {
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 900, 700, 200, 100, 0,
                          BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, title);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  static_cast<int>(std::strlen(title)));
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow) break;
    if (e.type == DestroyNotify) break;
  }
  return 0;
}

// A window manager announces itself (_NET_SUPPORTING_WM_CHECK) before it has loaded its
// configuration and theme and before its event loop runs; a window mapped in that gap may wait
// for its frame, or for the manager, a long time. The answer to _NET_REQUEST_FRAME_EXTENTS
// comes from the event loop, so it says the manager is ready.
int WaitWmReady(Display* display, const char* seconds) {
  char* end = nullptr;
  const double limit = std::strtod(seconds, &end);
  if (end == seconds || *end != '\0' || limit <= 0) {
    std::fprintf(stderr, "other-x-client: not a number of seconds: %s\n", seconds);
    return 2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
  const Window root = DefaultRootWindow(display);
  const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, probe, PropertyChangeMask);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  auto ask = [&] {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = probe;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
    XFlush(display);
  };
  ask();
  auto nextAsk = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == PropertyNotify && e.xproperty.atom == extents) {
        XDestroyWindow(display, probe);
        XSync(display, False);
        return 0;
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    // A request sent before the manager selected the root's events is lost: ask again.
    if (now >= nextAsk) {
      ask();
      nextAsk = now + std::chrono::milliseconds(500);
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    timeval wait{0, 50000};
    select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
  }
  std::fprintf(stderr, "other-x-client: no window manager answered in %s s\n", seconds);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "destroy") != 0 && std::strcmp(argv[1], "window") != 0 &&
                    std::strcmp(argv[1], "wm-ready") != 0)) {
    std::fprintf(stderr,
                 "usage: other-x-client destroy WINDOW-ID | window TITLE | wm-ready SECONDS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "other-x-client: cannot open the display\n");
    return 1;
  }
  const int code = std::strcmp(argv[1], "destroy") == 0    ? Destroy(display, argv[2])
                   : std::strcmp(argv[1], "wm-ready") == 0 ? WaitWmReady(display, argv[2])
                                                           : OpenWindow(display, argv[2]);
  XCloseDisplay(display);
  return code;
}

// Test helper (Windows): prints the client rectangle of the top-level window with the given
// title, in screen coordinates, as "x y width height". Exit code 1 when there is no such window.
// The Wine end-to-end tests use it to find what the demo draws inside the frame Wine draws. A
// title ending in '*' is a prefix (a window whose title changes as it runs).
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Search {
  std::string prefix;
  HWND found = nullptr;
};

BOOL CALLBACK ByPrefix(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  if (IsWindowVisible(window) &&
      std::strncmp(title, search->prefix.c_str(), search->prefix.size()) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: client-rect TITLE [OUT]\n");
    return 2;
  }
  const std::string title = argv[1];
  HWND window = nullptr;
  if (!title.empty() && title.back() == '*') {
    Search search{title.substr(0, title.size() - 1)};
    EnumWindows(ByPrefix, reinterpret_cast<LPARAM>(&search));
    window = search.found;
  } else {
    window = FindWindowA(nullptr, argv[1]);
  }
  RECT client{};
  POINT origin{0, 0};
  if (window == nullptr || !GetClientRect(window, &client) || !ClientToScreen(window, &origin)) {
    std::fprintf(stderr, "client-rect: no window titled \"%s\"\n", argv[1]);
    return 1;
  }
  std::FILE* out = argc > 2 ? std::fopen(argv[2], "w") : stdout;
  if (out == nullptr) return 1;
  std::fprintf(out, "%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  return out == stdout || std::fclose(out) == 0 ? 0 : 1;
}

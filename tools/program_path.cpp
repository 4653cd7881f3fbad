// The running program's own file (see program_path.h).
#include "tools/program_path.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#include <windows.h>  // Required for: GetModuleFileNameW

#include <string>
#endif

#include <system_error>

namespace fogliame {

std::filesystem::path ProgramPath() {
#ifdef _WIN32
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return std::filesystem::path();
    if (n < self.size()) {  // (a path cut short fills the buffer: try a larger one)
      self.resize(n);
      return std::filesystem::path(self);
    }
    self.resize(self.size() * 2);
  }
#else
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
#endif
}

}  // namespace fogliame

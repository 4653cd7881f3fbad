// Test support, Windows: hooks in the program's import table (see import_hooks_win32.h).
#ifdef _WIN32

#include "tests/support/import_hooks_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#include <windows.h>  // Required for: the program's image headers, VirtualProtect

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace brevra::test {
namespace {

// The real entry points whose slots were replaced, by name.
std::map<std::string, void*>& Reals() {
  static std::map<std::string, void*> reals;
  return reals;
}

bool HookedDll(const char* name) {
  return _stricmp(name, "opengl32.dll") == 0 || _stricmp(name, "glu32.dll") == 0;
}

// The program's import slot of `name` in opengl32.dll or glu32.dll, or nullptr.
ULONG_PTR* FindSlot(const char* name) {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       dll->Name != 0; ++dll) {
    if (!HookedDll(reinterpret_cast<const char*>(base + dll->Name))) continue;
    // The names (the lookup table; the slots themselves when the linker wrote none) beside the
    // slots the loader filled.
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
        base + (dll->OriginalFirstThunk != 0 ? dll->OriginalFirstThunk : dll->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0) {
        return reinterpret_cast<ULONG_PTR*>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

}  // namespace

ImportHook::ImportHook(const char* name, void* hook) {
  ULONG_PTR* slot = FindSlot(name);
  if (slot == nullptr) return;  // the program never calls it
  DWORD was = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) {
    std::fprintf(stderr, "import hooks: the slot of %s cannot be written (error %lu)\n", name,
                 GetLastError());
    std::abort();
  }
  Reals()[name] = reinterpret_cast<void*>(*slot);
  *slot = reinterpret_cast<ULONG_PTR>(hook);
  VirtualProtect(slot, sizeof *slot, was, &was);
}

void* RealImport(const char* name) {
  const auto it = Reals().find(name);
  if (it != Reals().end()) return it->second;
  for (const char* dll : {"opengl32.dll", "glu32.dll"}) {
    HMODULE module = GetModuleHandleA(dll);
    if (module == nullptr) module = LoadLibraryA(dll);
    if (module == nullptr) continue;
    if (FARPROC real = GetProcAddress(module, name)) return reinterpret_cast<void*>(real);
  }
  return nullptr;
}

}  // namespace brevra::test

#endif  // _WIN32

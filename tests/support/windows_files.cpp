// Test support, Windows: the system's file services for the tests (see windows_files.h), and the
// Windows side of PipeFile (pipe_file.h).
#ifdef _WIN32

#include "tests/support/windows_files.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#undef WINGDIAPI
#undef APIENTRY
#undef CALLBACK
#include <windows.h>  // Required for: files, pipes, job objects
// (after <windows.h>, which it needs)
#include <io.h>     // Required for: _get_osfhandle
#include <psapi.h>  // Required for: GetProcessMemoryInfo

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "tests/support/pipe_file.h"

namespace brevra::test {
namespace windows {

HeldFile::HeldFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = h;
}
HeldFile::~HeldFile() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

NamedPipe::NamedPipe(const std::string& name) : path_("\\\\.\\pipe\\" + name) {
  HANDLE h = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                              4096, 4096, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = h;
}
NamedPipe::~NamedPipe() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

std::uint32_t Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool SetAttributes(const std::string& path, std::uint32_t attributes) {
  return SetFileAttributesA(path.c_str(), attributes) != 0;
}

bool MakeSymbolicLink(const std::string& link, const std::string& target, bool folder) {
#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (!CreateSymbolicLinkA(link.c_str(), target.c_str(),
                           flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      !CreateSymbolicLinkA(link.c_str(), target.c_str(), flags)) {
    return false;
  }
  // Made, as the system says, and there: some systems answer yes and make none.
  const DWORD attributes = GetFileAttributesA(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::size_t OpenDescriptorCount() {
  std::size_t n = 0;
  for (int fd = 0; fd < 2048; ++fd) n += _get_osfhandle(fd) != -1;
  return n;
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool LimitMemory(std::uint64_t extra) {
#ifndef _WIN64
  // Every free stretch of the address space reserved, in pieces from 1 GiB down to 1 MiB; then
  // the smallest pieces given back until `extra` bytes are free again. The process runs on in
  // those; an allocation larger than the largest of them finds no room.
  std::vector<std::pair<void*, SIZE_T>> pieces;
  for (SIZE_T size = SIZE_T{1} << 30; size >= (SIZE_T{1} << 20);) {
    if (void* p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
      pieces.emplace_back(p, size);
    } else {
      size /= 2;
    }
  }
  std::uint64_t freed = 0;
  while (!pieces.empty() && freed < extra) {
    VirtualFree(pieces.back().first, 0, MEM_RELEASE);
    freed += pieces.back().second;
    pieces.pop_back();
  }
  return !pieces.empty();
#else
  PROCESS_MEMORY_COUNTERS used{};
  used.cb = sizeof used;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &used, sizeof used)) return false;
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
  limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  limit.ProcessMemoryLimit = static_cast<SIZE_T>(used.PagefileUsage + extra);
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit) &&
         AssignProcessToJobObject(job, GetCurrentProcess());  // (the job lives with the process)
#endif
}

bool MemoryLimitHolds() {
#ifdef _WIN64
  return !UnderWine();
#else
  return true;
#endif
}

}  // namespace windows

// ---- PipeFile: a named pipe served by a thread, once ----
namespace {
std::atomic<unsigned> g_pipes{0};
}

PipeFile::PipeFile(std::string path, std::vector<std::uint8_t> bytes) {
  // Named pipes live in their own namespace: the file name of `path` names this one.
  path_ = "\\\\.\\pipe\\brevra-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++g_pipes) + "-" + std::filesystem::path(path).filename().string();
  HANDLE pipe = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 65536, 65536, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    done_ = true;
    return;
  }
  writer_ = std::thread([this, pipe, b = std::move(bytes)] {
    // Waits for the reader (ERROR_PIPE_CONNECTED: it came first), writes, closes.
    if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      std::size_t done = 0;
      while (done < b.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(b.size() - done, 65536));
        DWORD n = 0;
        if (!WriteFile(pipe, b.data() + done, chunk, &n, nullptr) || n == 0) break;
        done += n;
      }
    }
    // Closed, not disconnected: a disconnection would throw away what the reader has not read
    // yet; after a close it reads that, then the end.
    CloseHandle(pipe);
    done_ = true;
  });
}

PipeFile::~PipeFile() {
  if (!writer_.joinable()) return;
  // Unblocks a writer still waiting for a reader, or for room in the pipe: this process reads
  // the rest itself (bounded: the writer ends once its bytes are read or the pipe is gone).
  HANDLE h = INVALID_HANDLE_VALUE;
  char sink[4096];
  while (!done_) {
    if (h == INVALID_HANDLE_VALUE) {
      h = CreateFileA(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    DWORD n = 0;
    if (h != INVALID_HANDLE_VALUE && ReadFile(h, sink, sizeof sink, &n, nullptr) && n > 0) {
      continue;
    }
    Sleep(1);
  }
  writer_.join();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

}  // namespace brevra::test

#endif  // _WIN32

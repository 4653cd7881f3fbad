// Test support, Windows: the system's file services the tests need where POSIX tests use modes,
// named pipes (mkfifo), /proc and resource limits, in plain types (the tests see the platform
// layer, whose names are the system's, so they cannot include <windows.h> themselves).
#pragma once

#ifdef _WIN32

#include <cstddef>
#include <cstdint>
#include <string>

namespace brevra::test::windows {

// A file this process holds open without sharing it: every other open fails (sharing
// violation) until the object is gone. Windows' way of a file one may not read.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// A named pipe (\\.\pipe\<name>) that exists while the object lives; nobody connects to it.
class NamedPipe {
 public:
  explicit NamedPipe(const std::string& name);
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;
  bool made() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  void* handle_ = nullptr;
};

// File attributes (FILE_ATTRIBUTE_*), the part of a file's "mode" Windows has.
inline constexpr std::uint32_t kReadOnly = 0x1;
inline constexpr std::uint32_t kHidden = 0x2;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kNormal = 0x80;
inline constexpr std::uint32_t kReparsePoint = 0x400;  // a symbolic link or a junction
// The file's attributes; 0xFFFFFFFF when it cannot be read.
std::uint32_t Attributes(const std::string& path);
bool SetAttributes(const std::string& path, std::uint32_t attributes);

// Symbolic links as the system makes them (CreateSymbolicLink, unprivileged where developer mode
// allows it). False when the system makes none.
bool MakeSymbolicLink(const std::string& link, const std::string& target, bool folder);

// The C runtime's open file descriptors (what /proc/self/fd lists on Linux).
std::size_t OpenDescriptorCount();

// Whether the program runs under Wine (its ntdll says its version).
bool UnderWine();

// Holds the process to about `extra` bytes more than it has, so that a larger allocation fails.
// A 32-bit process: its address space is reserved but for pieces of about `extra` bytes in all
// (what RLIMIT_AS does on Linux). A 64-bit process: a job object's limit on committed memory
// (its address space is too large to reserve, and under Wine it is shared with Wine's own
// libraries). False when the system refuses.
bool LimitMemory(std::uint64_t extra);
// Whether LimitMemory holds here: not in a 64-bit process under Wine, which does not enforce
// a job's memory limit.
bool MemoryLimitHolds();

}  // namespace brevra::test::windows

#endif  // _WIN32

// Brevra mesh files: files written all or nothing (see file_set.h). POSIX systems; Windows has
// its own in file_set_win32.cpp.
#include "brevra/mesh/file_set.h"

#ifndef _WIN32

#include <fcntl.h>     // Required for: open flags
#include <sys/stat.h>  // Required for: lstat, fchmod (the replaced file's mode)
#include <unistd.h>    // Required for: write, fsync, link, unlink, readlink

#include <cerrno>
#include <cstdio>  // Required for: std::rename
#include <cstring>
#include <filesystem>
#include <fstream>

namespace brevra::detail {
namespace {

namespace fs = std::filesystem;

// What a path that is not a regular file names, for the refusal.
const char* Kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

// The umask, read without changing it (other threads may be making files).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t mask = ::umask(022);  // no /proc: ask the only other way there is
  ::umask(mask);
  return mask;
}

// Follows `path` through symbolic links (at most 40, as the kernel does) to the file they end
// at, which may not exist yet. Relative link contents count from the link's folder.
bool FinalTarget(const std::string& path, std::string& target, std::string& why) {
  fs::path p(path);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p.string();
      return true;
    }
    std::error_code ec;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) {
      why = ec.message();
      return false;
    }
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  why = std::strerror(ELOOP);
  return false;
}

bool WriteAll(int fd, const void* data, std::size_t size, int& err) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FileSet::~FileSet() { Discard(); }

bool FileSet::Fail(const std::string& path, const std::string& why) {
  if (error_.empty()) error_ = "cannot write " + path + ": " + why;
  dead_ = true;
  Discard();
  return false;
}

void FileSet::Discard() {
  for (const Staged& s : staged_) {
    if (!s.temp.empty()) ::unlink(s.temp.c_str());
    if (!s.backup.empty()) ::unlink(s.backup.c_str());
  }
  staged_.clear();
}

bool FileSet::Add(const std::string& path, const void* data, std::size_t size) {
  if (dead_) return false;
  Staged s;
  s.path = path;
  std::string why;
  if (!FinalTarget(path, s.target, why)) return Fail(path, why);
  for (const Staged& other : staged_) {
    if (other.target == s.target) return Fail(path, "named twice in one set of files");
  }
  struct stat st {};
  const bool exists = ::stat(s.target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail(path, std::strerror(errno));
  if (exists && !S_ISREG(st.st_mode)) {
    return Fail(path, std::string(Kind(st.st_mode)) + ", not a regular file; nothing was written");
  }

  const fs::path target(s.target);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  s.temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(s.temp.data());
  if (fd < 0) {
    s.temp.clear();
    return Fail(path, std::strerror(errno));
  }
  s.existed = exists;
  staged_.push_back(s);
  Staged& added = staged_.back();
  // The new file's mode: the replaced file's, or what the umask leaves of 0666.
  ::fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask()));
  if (exists && ::geteuid() == 0) {
    [[maybe_unused]] const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
  }
  int err = 0;
  if (!WriteAll(fd, data, size, err) || ::fsync(fd) != 0) {
    if (err == 0) err = errno;
    ::close(fd);
    return Fail(path, std::strerror(err));
  }
  if (::close(fd) != 0) return Fail(path, std::strerror(errno));
  // A link to the file being replaced, so a failed commit can put it back.
  if (exists) {
    added.backup = added.temp + ".old";
    if (::link(added.target.c_str(), added.backup.c_str()) != 0) added.backup.clear();
  }
  return true;
}

bool FileSet::Commit() {
  if (dead_) return false;
  std::size_t moved = 0;
  for (; moved < staged_.size(); ++moved) {
    Staged& s = staged_[moved];
    if (std::rename(s.temp.c_str(), s.target.c_str()) != 0) break;
    s.temp.clear();
  }
  if (moved == staged_.size()) {
    Discard();  // only the backups are left
    return true;
  }
  const int err = errno;
  const std::string failed = staged_[moved].path;
  // Put back what was moved: the old file where there was one, nothing where there was none.
  for (std::size_t i = 0; i < moved; ++i) {
    Staged& s = staged_[i];
    if (!s.backup.empty()) {
      if (std::rename(s.backup.c_str(), s.target.c_str()) == 0) s.backup.clear();
    } else if (!s.existed) {
      ::unlink(s.target.c_str());
    }  // (an old file no link could keep stays replaced: better than none)
  }
  return Fail(failed, std::strerror(err));
}

}  // namespace brevra::detail

#endif  // !_WIN32

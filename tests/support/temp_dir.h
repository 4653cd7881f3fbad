// Test support: a private temporary directory for fixture files, removed with its contents.
//
// The directory is readable and enterable by every user, so a child process that drops its
// privileges (to test unreadable files as root) can still reach the files it is meant to.
#pragma once

#include <stdlib.h>  // Required for: mkdtemp

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace brevra::test {

class TempDir {
 public:
  explicit TempDir(const char* stem = "brevra-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
    if (MakeUnique(pattern)) {
      path_ = pattern;
      namespace fs = std::filesystem;
      fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    }
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when the directory could not be made.
  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to the file `name` in the directory and returns its path.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string file = (path_ / name).string();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  // Replaces the pattern's XXXXXX with what names a new directory, and makes it.
  static bool MakeUnique(std::string& pattern) {
#ifdef _WIN32
    // (no mkdtemp: a directory made new, never one that was there, as mkdtemp does)
    std::random_device random;
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; ++tries) {
      std::string name = pattern;
      for (std::size_t i = name.size() - 6; i < name.size(); ++i) name[i] = kDigits[random() % 36];
      std::error_code ec;
      if (std::filesystem::create_directory(name, ec)) {
        pattern = name;
        return true;
      }
      if (ec) return false;
    }
    return false;
#else
    return mkdtemp(pattern.data()) != nullptr;
#endif
  }

  std::filesystem::path path_;
};

}  // namespace brevra::test

// The mesh writers as a file system sees them: they write to the file the caller named (regular
// files replaced keeping their mode, new ones under the umask, symbolic links followed, anything
// else refused with nothing written), and a file with side files lands all or nothing. On
// Windows a file's mode is its attributes (read-only, hidden), and what is refused are folders,
// named pipes and devices.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>  // Required for: a socket in the file system to refuse
#include <sys/stat.h>    // Required for: mkfifo, mknod, umask
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "brevra/mesh/file_set.h"
#include "brevra/mesh/mesh.h"
#include "tests/support/temp_dir.h"
#include "tests/support/windows_files.h"

namespace brevra {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One textured, alpha-tested triangle and one plain triangle.
Mesh SmallMesh() {
  Mesh mesh;
  for (int p = 0; p < 2; ++p) {
    MeshPart part;
    part.Name = p == 0 ? "leaf" : "bark";
    part.AlphaCutoff = p == 0 ? 0.1f : -1;
    part.Vertices = {{{0, 0, 0}, {0, 0, 1}, {0, 0}},
                     {{1, 0, 0}, {0, 0, 1}, {1, 0}},
                     {{0, 1, 0}, {0, 0, 1}, {0, 1}}};
    part.Indices = {0, 1, 2};
    if (p == 0) {
      part.ImageName = "pic";
      part.ImagePng = {0x89, 'P', 'N', 'G', 1, 2, 3};
    }
    mesh.Parts.push_back(part);
  }
  return mesh;
}

struct Format {
  const char* ext;
  bool (*write)(const std::string&, const Mesh&);
  std::vector<std::string> sides;  // side files beside "m.<ext>"
};
const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"glb", MeshWriteGLB, {}},
      {"gltf", MeshWriteGLTF, {"m.bin", "pic.png"}},
      {"obj", MeshWriteOBJ, {"m.mtl", "pic.png"}},
  };
  return formats;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Put(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
// Every name in the folder, temporaries included.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32
namespace win = test::windows;

// A new file gets no attributes of its own (the archive mark the system gives every new or
// changed file aside); a replaced file keeps its read-only and hidden marks, with new contents.
TEST(MeshFiles, RegularFilesKeepTheirAttributesAndNewFilesGetNone) {
  const Mesh mesh = SmallMesh();
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.ext);
    test::TempDir dir;
    const fs::path main = dir.path() / (std::string("m.") + f.ext);
    ASSERT_TRUE(f.write(main.string(), mesh)) << MeshLastError;
    const auto plain = [](const fs::path& p) {
      return (win::Attributes(p.string()) & (win::kReadOnly | win::kHidden)) == 0;
    };
    EXPECT_TRUE(plain(main));
    for (const std::string& side : f.sides) EXPECT_TRUE(plain(dir.path() / side)) << side;

    Put(main, "old");
    ASSERT_TRUE(win::SetAttributes(main.string(), win::kReadOnly | win::kHidden));
    ASSERT_TRUE(f.write(main.string(), mesh)) << MeshLastError;
    EXPECT_EQ(win::Attributes(main.string()) & (win::kReadOnly | win::kHidden),
              win::kReadOnly | win::kHidden);
    ASSERT_TRUE(win::SetAttributes(main.string(), win::kNormal));  // (so the folder can go)
    EXPECT_NE(Read(main), "old");
    EXPECT_EQ(Names(dir.path()).size(), 1 + f.sides.size()) << "no temporaries are left";
  }
}

// A symbolic link is followed to the file it names, which is written; the link stays a link.
TEST(MeshFiles, SymbolicLinksAreFollowed) {
  const Mesh mesh = SmallMesh();
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.ext);
    test::TempDir dir;
    fs::create_directory(dir.path() / "real");
    const std::string ext = f.ext;
    Put(dir.path() / "real" / ("old." + ext), "old");
    const fs::path link = dir.path() / ("m." + ext);
    if (!win::MakeSymbolicLink(link.string(), "real\\old." + ext, false)) {
      GTEST_SKIP() << "this system makes no symbolic links here (Wine keeps none; Windows needs "
                      "the privilege or developer mode)";
    }
    ASSERT_TRUE(f.write(link.string(), mesh)) << MeshLastError;
    EXPECT_TRUE(win::Attributes(link.string()) & win::kReparsePoint) << "still a link";
    EXPECT_NE(Read(dir.path() / "real" / ("old." + ext)), "old");
    for (const std::string& side : f.sides) EXPECT_TRUE(fs::is_regular_file(dir.path() / side));
  }
}

// A path that names a folder, a named pipe or a device is refused with a message that names it
// and says what it is; nothing is written.
TEST(MeshFiles, WhatIsNotARegularFileIsRefused) {
  const Mesh mesh = SmallMesh();
  for (const Format& f : Formats()) {
    for (const char* what : {"folder", "named pipe", "device"}) {
      SCOPED_TRACE(std::string(f.ext) + " over a " + what);
      test::TempDir dir;
      const std::string kind = what;
      std::string target;
      std::vector<std::string> left;  // what the folder holds after
      std::unique_ptr<win::NamedPipe> pipe;
      if (kind == "folder") {
        target = (dir.path() / (std::string("m.") + f.ext)).string();
        fs::create_directory(target);
        left = {std::string("m.") + f.ext};
      } else if (kind == "named pipe") {
        pipe = std::make_unique<win::NamedPipe>("brevra-mesh-" + dir.path().filename().string());
        ASSERT_TRUE(pipe->made());
        target = pipe->path();
      } else {
        target = (dir.path() / "NUL").string();  // NUL, CON, COM1...: devices in every folder
      }
      EXPECT_FALSE(f.write(target, mesh));
      EXPECT_NE(MeshLastError.find(target), std::string::npos) << MeshLastError;
      EXPECT_NE(MeshLastError.find("a " + kind), std::string::npos) << MeshLastError;
      if (kind == "folder") {
        EXPECT_TRUE(fs::is_directory(target));
      }
      EXPECT_EQ(Names(dir.path()), left);
    }
  }
}
#else
unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(MeshFiles, RegularFilesKeepTheirModeAndNewFilesFollowTheUmask) {
  const Mesh mesh = SmallMesh();
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.ext);
    test::TempDir dir;
    const fs::path main = dir.path() / (std::string("m.") + f.ext);
    {
      UmaskScope scope(027);
      ASSERT_TRUE(f.write(main.string(), mesh)) << MeshLastError;
    }
    EXPECT_EQ(Mode(main), 0640u);
    for (const std::string& side : f.sides) EXPECT_EQ(Mode(dir.path() / side), 0640u) << side;

    // Written again over files of their own modes: the modes stay, the contents are new.
    fs::permissions(main, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    Put(main, "old");
    fs::permissions(main, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ASSERT_TRUE(f.write(main.string(), mesh)) << MeshLastError;
    EXPECT_EQ(Mode(main), 0604u);
    EXPECT_NE(Read(main), "old");
    EXPECT_EQ(Names(dir.path()).size(), 1 + f.sides.size()) << "no temporaries are left";
  }
}

// A symbolic link is followed to the file it names (existing or not), which is written; the link
// stays a link.
TEST(MeshFiles, SymbolicLinksAreFollowed) {
  const Mesh mesh = SmallMesh();
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.ext);
    test::TempDir dir;
    fs::create_directory(dir.path() / "real");
    const std::string ext = f.ext;
    Put(dir.path() / "real" / ("old." + ext), "old");
    fs::create_symlink("real/old." + ext, dir.path() / ("m." + ext));
    fs::create_symlink("real/new." + ext, dir.path() / ("dangling." + ext));
    for (const char* name : {"m.", "dangling."}) {
      const fs::path link = dir.path() / (name + ext);
      ASSERT_TRUE(f.write(link.string(), mesh)) << MeshLastError;
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
    }
    const std::string written = Read(dir.path() / "real" / ("old." + ext));
    EXPECT_NE(written, "old");
    if (f.sides.empty()) {
      EXPECT_EQ(Read(dir.path() / "real" / ("new." + ext)), written);
    }
    // Side files go beside the path as named, under its name: there a reader opening the link
    // finds them.
    for (const std::string& side : f.sides) EXPECT_TRUE(fs::is_regular_file(dir.path() / side));
  }
}

// A path that names a folder, a named pipe, a socket or a device is refused with a message that
// names it and says what it is; it stays what it was and nothing else is written.
TEST(MeshFiles, WhatIsNotARegularFileIsRefused) {
  const Mesh mesh = SmallMesh();
  struct Special {
    const char* what;
    bool (*make)(const fs::path&);
    const char* said;
  };
  const std::vector<Special> specials = {
      {"folder", [](const fs::path& p) { return fs::create_directory(p); }, "a folder"},
      {"pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "a named pipe"},
      {"socket",
       [](const fs::path& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
         const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
         ::close(fd);
         return ok;
       },
       "a socket"},
      // A null device of our own (only root may make one): a writer that replaced devices would
      // replace this one, not the system's.
      {"device",
       [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "a device"},
  };
  for (const Format& f : Formats()) {
    for (const Special& s : specials) {
      SCOPED_TRACE(std::string(f.ext) + " over a " + s.what);
      test::TempDir dir;
      const fs::path target = dir.path() / (std::string("m.") + f.ext);
      if (!s.make(target)) {
        if (std::string(s.what) == "device" && ::geteuid() != 0) continue;  // needs root
        FAIL() << "could not make the " << s.what;
      }
      const auto before = fs::symlink_status(target).type();
      EXPECT_FALSE(f.write(target.string(), mesh));
      EXPECT_NE(MeshLastError.find(target.string()), std::string::npos) << MeshLastError;
      EXPECT_NE(MeshLastError.find(s.said), std::string::npos) << MeshLastError;
      EXPECT_EQ(fs::symlink_status(target).type(), before);
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{target.filename().string()});
    }
  }
}
#endif  // _WIN32

// A glTF or OBJ whose side file cannot be written changes nothing: the files that were there
// keep their bytes, no new file appears.
TEST(MeshFiles, FilesWithSideFilesLandAllOrNothing) {
  const Mesh mesh = SmallMesh();
  for (const Format& f : Formats()) {
    if (f.sides.empty()) continue;
    SCOPED_TRACE(f.ext);
    test::TempDir dir;
    const fs::path main = dir.path() / (std::string("m.") + f.ext);
    Put(main, "old main");
    Put(dir.path() / f.sides[0], "old side");
    fs::create_directory(dir.path() / "pic.png");  // the picture cannot be written
    EXPECT_FALSE(f.write(main.string(), mesh));
    EXPECT_NE(MeshLastError.find("pic.png"), std::string::npos) << MeshLastError;
    EXPECT_EQ(Read(main), "old main");
    EXPECT_EQ(Read(dir.path() / f.sides[0]), "old side");
    std::vector<std::string> expected = {"m." + std::string(f.ext), f.sides[0], "pic.png"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
  }
}

// When a move fails half-way (the target turned into a folder after it was checked), the files
// already moved are put back as they were: the old one where there was one, none where there
// was none.
TEST(MeshFiles, AFailedCommitPutsBackWhatItMoved) {
  test::TempDir dir;
  const fs::path a = dir.path() / "a.txt", b = dir.path() / "b.txt", c = dir.path() / "c.txt";
  Put(a, "old a");
  detail::FileSet files;
  ASSERT_TRUE(files.Add(a.string(), std::string("new a")));
  ASSERT_TRUE(files.Add(b.string(), std::string("new b")));
  ASSERT_TRUE(files.Add(c.string(), std::string("new c")));
  fs::create_directories(c / "inside");
  EXPECT_FALSE(files.Commit());
  EXPECT_NE(files.error().find(c.string()), std::string::npos) << files.error();
  EXPECT_EQ(Read(a), "old a");
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.txt", "c.txt"}));

  // The same set without the obstacle lands whole.
  fs::remove_all(c);
  detail::FileSet again;
  for (const fs::path& p : {a, b, c})
    ASSERT_TRUE(again.Add(p.string(), "new " + p.stem().string()));
  ASSERT_TRUE(again.Commit()) << again.error();
  EXPECT_EQ(Read(a), "new a");
  EXPECT_EQ(Read(c), "new c");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

// Writers in other threads or processes replacing the same file at the same time (the workers of
// a batch all write its pictures) all succeed, and the file is whole: on Windows a file being
// replaced is held for a moment, and the move is tried again.
TEST(MeshFiles, ConcurrentWritersOfOneFileAllSucceed) {
  test::TempDir dir;
  const fs::path shared = dir.path() / "shared.png";
  const std::string bytes(64 * 1024, 'x');
  constexpr int kThreads = 4, kRounds = 40;
  std::atomic<int> failures{0};
  std::string firstError;
  std::mutex errorLock;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        detail::FileSet files;
        if (files.Add(shared.string(), bytes) && files.Commit()) continue;
        ++failures;
        const std::lock_guard<std::mutex> lock(errorLock);
        if (firstError.empty()) firstError = files.error();
      }
    });
  }
  for (std::thread& w : writers) w.join();
  EXPECT_EQ(failures.load(), 0) << firstError;
  EXPECT_EQ(Read(shared), bytes);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"shared.png"}) << "no temporaries left";
}

}  // namespace
}  // namespace brevra

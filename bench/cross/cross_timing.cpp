// bench-cross: the same timings on Linux and on Windows (under Wine), for docs/performance.md's
// comparison of the two systems on one machine. Google Benchmark has no Windows build in Debian,
// so this program times with the standard clock alone, the same code on both systems.
//
//   bench-cross decoders [REPS]   the image decoders on the benchmark inputs (bench_data.h):
//                                 DecodeTGA and DecodeBmp from memory, LoadTGA and LoadImage
//                                 from the file; the median of REPS runs (default 21) each;
//                                 and the cost of a fresh block of a picture's size alone
//   bench-cross frames [N]        the demo's frame (fogliame::RunFrame: the message step, the
//                                 scene, the buffer swap) on the headless platform's off-screen
//                                 800 x 600 surface (EGL on Linux, a hidden window's WGL on
//                                 Windows); the median and mean of N frames (default 300)
//
// One line per timing: "<name> <median ms> [mean ms]". Run from <build>/bin (the demo's
// pictures lie there); inputs are written once to $BREVRA_BENCH_DATA or <build>/bench-data.
#include <GL/gl.h>

#include <algorithm>
#include <cfenv>  // Required for: fedisableexcept
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "brevra/platform/bitmap.h"
#include "brevra/platform/headless.h"
#include "brevra/platform/platform.h"
#include "brevra/textures/tga.h"
#include "brevra/textures/textures.h"
#include "brevra/window/window.h"
#include "demo/app.h"

namespace {

namespace pf = brevra::platform;
namespace bb = brevra::bench;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The median of `reps` timed runs of `run`, after two untimed ones.
double Time(int reps, const std::function<void()>& run) {
  run();
  run();
  std::vector<double> took;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = Clock::now();
    run();
    took.push_back(Ms(Clock::now() - t0));
  }
  return Median(took);
}

// What a decoder pays for its picture's memory alone: a fresh block of `bytes`, every page
// written once, given back (the C runtime's allocator and the system's page faults).
void FreshBlock(int reps, std::size_t bytes, const char* name) {
  const double took = Time(reps, [bytes] {
    auto* block = new std::uint8_t[bytes];
    for (std::size_t i = 0; i < bytes; i += 4096) block[i] = static_cast<std::uint8_t>(i);
    volatile std::uint8_t keep = block[bytes / 2];
    (void)keep;
    delete[] block;
  });
  std::printf("%s %.3f\n", name, took);
}

int Decoders(const char* argv0, int reps) {
  const std::string dir = bb::DataDir(argv0);
  FreshBlock(reps, std::size_t{1024} * 1024 * 3, "alloc/1024/24bit");
  FreshBlock(reps, std::size_t{1024} * 1024 * 4, "alloc/1024/32bit");
  FreshBlock(reps, std::size_t{2048} * 2048 * 3, "alloc/2048/24bit");
  FreshBlock(reps, std::size_t{2048} * 2048 * 4, "alloc/2048/32bit");
  struct Tga {
    int size, bpp;
    bb::Rle rle;
  };
  for (const Tga& c : {Tga{1024, 24, bb::Rle::None}, Tga{1024, 32, bb::Rle::None},
                       Tga{1024, 24, bb::Rle::Realistic}, Tga{1024, 32, bb::Rle::Realistic},
                       Tga{1024, 32, bb::Rle::Worst}, Tga{2048, 32, bb::Rle::Realistic}}) {
    const std::string path = bb::TgaFile(dir, c.size, c.bpp, c.rle);
    const std::vector<std::uint8_t> file = bb::ReadWholeFile(path);
    const std::string name =
        "tga/" + std::to_string(c.size) + "/" + std::to_string(c.bpp) + "bit/" + bb::RleName(c.rle);
    bool ok = true;
    const double memory = Time(reps, [&] {
      brevra::TGATexture t;
      ok = ok && brevra::DecodeTGA(file.data(), file.size(), t) == brevra::TgaStatus::Ok;
      brevra::FreeTGAImage(t);
    });
    const double fromFile = Time(reps, [&] {
      brevra::TGATexture t;
      ok = ok && brevra::LoadTGA(t, path);
      brevra::FreeTGAImage(t);
    });
    if (!ok) {
      std::fprintf(stderr, "bench-cross: %s does not decode\n", path.c_str());
      return 1;
    }
    std::printf("%s/DecodeTGA %.3f\n%s/LoadTGA %.3f\n", name.c_str(), memory, name.c_str(),
                fromFile);
  }
  struct Bmp {
    int size, bpp;
  };
  for (const Bmp& c : {Bmp{1024, 24}, Bmp{1024, 32}, Bmp{2048, 24}}) {
    const std::string path = bb::BmpFile(dir, c.size, c.bpp, bb::Picture::Photo);
    const std::vector<std::uint8_t> file = bb::ReadWholeFile(path);
    const std::string name = "bmp/" + std::to_string(c.size) + "/" + std::to_string(c.bpp) + "bit";
    bool ok = true;
    const double memory = Time(reps, [&] {
      pf::DibImage dib;
      ok = ok && pf::DecodeBmp(file.data(), file.size(), dib) == pf::BmpError::None;
    });
    const double fromFile = Time(reps, [&] {
      const pf::HBITMAP b =
          pf::LoadImage(0, path.c_str(), pf::IMAGE_BITMAP, 0, 0, pf::LR_LOADFROMFILE);
      ok = ok && b != 0;
      pf::DeleteObject(b);
    });
    if (!ok) {
      std::fprintf(stderr, "bench-cross: %s does not decode\n", path.c_str());
      return 1;
    }
    std::printf("%s/DecodeBmp %.3f\n%s/LoadImage %.3f\n", name.c_str(), memory, name.c_str(),
                fromFile);
  }
  return 0;
}

int Frames(int count) {
  fedisableexcept(FE_ALL_EXCEPT);
  if (!pf::Init(pf::Backend::Headless)) {
    std::fprintf(stderr, "bench-cross: the headless platform cannot start\n");
    return 1;
  }
  pf::headless::AnswerMessageBoxes(pf::IDOK);
  brevra::FullScreen = false;
  brevra::OGLWindowSetting(brevra::ARROW, "", brevra::GENERIC, "");
  brevra::CreateOGLWindow("Fogliame generico", 800, 600, 32, brevra::FullScreen);
  fogliame::SetUpDemo();
  if (!pf::headless::MessageBoxLog().empty()) {
    std::fprintf(stderr, "bench-cross: the set-up showed \"%s\" (run it from <build>/bin)\n",
                 pf::headless::MessageBoxLog().front().text.c_str());
    return 1;
  }
  for (int i = 0; i < 10; ++i) fogliame::RunFrame();  // warm-up
  std::vector<double> took;
  for (int i = 0; i < count; ++i) {
    const auto t0 = Clock::now();
    fogliame::RunFrame();
    took.push_back(Ms(Clock::now() - t0));
  }
  const double mean = std::accumulate(took.begin(), took.end(), 0.0) / took.size();
  std::printf("frame/demo %.3f %.3f\n", Median(took), mean);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int n = argc > 2 ? std::atoi(argv[2]) : 0;
  if (mode == "decoders") return Decoders(argv[0], n > 0 ? n : 21);
  if (mode == "frames") return Frames(n > 0 ? n : 300);
  std::fprintf(stderr, "usage: bench-cross decoders [REPS] | frames [N]\n");
  return 2;
}

// fogliame-export: writes the demo's bush, or any plant of the library, as glTF, GLB or OBJ.
//
//   fogliame-export [--out FILE] [--format glb|gltf|obj] [--preset NAME] [--preset-file FILE]
//                   [--seed N] [--floor] [--lod files|siblings|msft_lod] [--impostor]
//                   [--no-wind] [--count K] [--jobs N] [--pictures DIR] [--quiet]
//                   [--save-preset FILE] [--list-presets] [-h]
//
// The plant is grown by the library's generators with nothing sent to OpenGL (brevra::GrowPlant:
// the commands that would fill the display lists are recorded and replayed into triangles), so
// no GL context or driver is needed. The pictures are read with the library's decoders, as the
// demo's texture slots read them, and stored as PNG. Batches (--count) are spread over worker
// processes (--jobs); each plant depends only on its description and seed, so the files are the
// same whatever the number of workers. Levels of detail (--lod) need no GL either; the
// impostor (--impostor) is drawn with an off-screen OpenGL context (plant_chain.h).
//
// Exit codes: 0 written; 1 an output could not be written (no partial file is left); 2 a bad
// command line or preset file (nothing is written).
#include <unistd.h>  // Required for: isatty

#include <GL/gl.h>

#include <cerrno>
#include <cfenv>  // Required for: fedisableexcept
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "brevra/geometry/gl_stream.h"
#include "brevra/geometry/render.h"
#include "brevra/mesh/mesh.h"
#include "brevra/plants/plant.h"
#include "demo/scene.h"
#include "tools/plant_chain.h"
#include "tools/plant_tool.h"
#include "tools/workers.h"

namespace {

namespace fs = std::filesystem;
using fogliame::Role;

// The program name that begins every message on stderr.
constexpr const char* kTool = "fogliame-export";
// The bounds of --count and --jobs. The error texts and the help give the same numbers.
constexpr std::uint32_t kMaxCount = 100000;
constexpr std::uint32_t kMaxJobs = 256;

// ---------------------------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------------------------
struct Options {
  // Unset means a default is chosen from the format.
  std::optional<std::string> out;
  // Unset means the format comes from the --out extension, and otherwise glb.
  std::optional<std::string> format;
  fogliame::PlantOptions plant;
  bool floor = false;
  fogliame::ChainOptions chain;
  bool wind = true;
  std::uint32_t count = 0;  // 0: one file named by --out
  std::uint32_t jobs = 0;   // 0: one per core
  std::optional<std::string> pictures;
  bool quiet = false;
  bool listPresets = false;
  bool help = false;
};

// The first %s is filled with the plant options' own help text, and %u with the core count (at
// least 1, since hardware_concurrency may report 0). A doubled %% prints a single percent sign.
void PrintUsage(std::FILE* to) {
  std::fprintf(
      to,
      "usage: fogliame-export [options]\n"
      "Writes a plant (by default the demo's bush) as a mesh: every triangle its display lists\n"
      "draw, in the demo's scene coordinates, with the bark and leaf pictures as PNG. No GL is\n"
      "needed.\n"
      "\n"
      "  --out FILE          output file; folders are made as needed\n"
      "                      (default: bush.glb, or bush.<format>)\n"
      "  --format FMT        glb, gltf or obj (default: from the --out extension, else glb);\n"
      "                      gltf and obj write their buffer, materials and PNGs beside the file\n"
      "%s"
      "  --floor             add the demo's floor quad with Floor04.bmp (default: off)\n"
      "  --lod FORM          levels of detail (0 to 3: at most 100, 50, 20 and 5 %% of the\n"
      "                      triangles, shown down to 50, 25, 10 and 4 %% of the screen's\n"
      "                      height), in one of three forms:\n"
      "                        files     one file per level, <stem>_LOD0.<ext> .. _LOD3\n"
      "                        siblings  one file, a root node with a child per level named\n"
      "                                  <name>_LOD0 .. (Unity makes a LOD group of them)\n"
      "                        msft_lod  one file, the levels in the MSFT_lod extension with\n"
      "                                  MSFT_screencoverage (UnityGLTF, Babylon.js)\n"
      "                      (default: no levels; siblings and msft_lod need glb or gltf)\n"
      "  --impostor          also the impostor: <stem>_impostor_colour.png and\n"
      "                      <stem>_impostor_normal_depth.png (16 x 16 views of the upper\n"
      "                      hemisphere, hemi-octahedral), <stem>_impostor.json (the views'\n"
      "                      cameras) and <stem>_cards.png; with --lod, two crossed cards as\n"
      "                      the last level (down to 1 %% of the screen). Needs OpenGL\n"
      "                      (default: off)\n"
      "  --no-wind           leave out the wind data (TEXCOORD_1: bend and phase, TEXCOORD_2:\n"
      "                      leaf flutter; see docs/wind.md) (default: written)\n"
      "  --count K           K files for seeds N .. N+K-1, named <stem>-<seed>.<ext>, 1 to 100000\n"
      "                      (default: one file, named as --out says)\n"
      "  --jobs N            worker processes for --count, 1 to 256 (default: one per core, %u)\n"
      "  --pictures DIR      folder of Floor04.bmp, corteccia02.bmp and acacia.tga (default: the\n"
      "                      working folder, else the program's folder, else the installed\n"
      "                      share/fogliame)\n"
      "  --quiet             no line about what was written (default: one line on a terminal)\n"
      "  --list-presets      print every built-in preset with its values and exit\n"
      "  -h, --help          print this help and exit\n"
      "\n"
      "Exit codes: 0 written; 1 an output could not be written (no partial file is left);\n"
      "2 a bad command line or preset file (nothing is written).\n",
      fogliame::kPlantOptionsHelp, std::max(1u, std::thread::hardware_concurrency()));
}

// Always returns false, so ParseOptions can return it directly.
bool UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s (try '%s -h')\n", kTool, message.c_str(), kTool);
  return false;
}

// Reuses the seed parser and then requires 1 to max. On failure out is left as it was.
bool ParseCount(const std::string& value, std::uint32_t max, std::uint32_t& out) {
  std::uint32_t v = 0;
  if (!fogliame::ParseSeed(value.c_str(), v) || v < 1 || v > max) return false;
  out = v;
  return true;
}

// Flags without values are matched first on the whole argument. Other options take their value
// either after '=' or from the next argument. Because flags are matched before the split,
// "--floor=1" becomes name "--floor", which is not among the value options, and is reported as
// unknown.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      continue;
    }
    // The nested conditional yields a reference to one of the four bools, which is then set to
    // true.
    if (arg == "--floor" || arg == "--list-presets" || arg == "--quiet" || arg == "--impostor") {
      (arg == "--floor"      ? o.floor
       : arg == "--quiet"    ? o.quiet
       : arg == "--impostor" ? o.chain.impostor
                             : o.listPresets) = true;
      continue;
    }
    if (arg == "--no-wind") {
      o.wind = false;
      continue;
    }
    std::string name(arg), value;
    bool hasValue = false;
    // Only arguments starting with "--" are split, so "--seed=7" gives the name "--seed" and the
    // value "7".
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = std::string(arg.substr(0, eq));
      value = std::string(arg.substr(eq + 1));
      hasValue = true;
    }
    const bool plantOption = name == "--seed" || name == "--preset" || name == "--preset-file" ||
                             name == "--save-preset";
    const bool known = plantOption || name == "--out" || name == "--format" || name == "--count" ||
                       name == "--jobs" || name == "--pictures" || name == "--lod";
    if (!known) return UsageError("unknown option '" + std::string(arg) + "'");
    if (!hasValue) {
      // A value option given as the last argument has nothing to take.
      if (i + 1 >= argc) return UsageError(name + " needs a value");
      value = argv[++i];
    }
    std::string error;
    // TakePlantOption returns true when it owns the name, and fills error when the value is bad.
    // Every other name falls through to the chain below.
    if (fogliame::TakePlantOption(name, value, o.plant, error)) {
      if (!error.empty()) return UsageError(error);
    } else if (name == "--out") {
      if (value.empty()) return UsageError("--out needs a file name");
      o.out = value;
    } else if (name == "--format") {
      if (value != "glb" && value != "gltf" && value != "obj") {
        return UsageError("unknown format '" + value + "' (glb, gltf or obj)");
      }
      o.format = value;
    } else if (name == "--lod") {
      if (!fogliame::ParseLodForm(value, o.chain.lod)) {
        return UsageError("unknown level form '" + value + "' (files, siblings or msft_lod)");
      }
    } else if (name == "--count") {
      if (!ParseCount(value, kMaxCount, o.count)) {
        return UsageError("count '" + value + "' is not a number from 1 to 100000");
      }
    } else if (name == "--jobs") {
      if (!ParseCount(value, kMaxJobs, o.jobs)) {
        return UsageError("jobs '" + value + "' is not a number from 1 to 256");
      }
    } else {
      if (value.empty()) return UsageError("--pictures needs a folder");
      o.pictures = value;
    }
  }
  // The last seed, seed + count - 1, is computed in 64 bits. Seed 4294967295 with count 1 passes,
  // but with count 2 it would wrap and is refused.
  if (o.count > 0 && std::uint64_t{o.plant.seed} + o.count - 1 > 0xFFFFFFFFull) {
    return UsageError("--seed plus --count passes seed 4294967295");
  }
  // The extension of --out and --format must agree.
  if (o.out && o.format) {
    // Only the three known extensions are checked, so "--out plant.mesh --format obj" is accepted.
    const std::string ext = fs::path(*o.out).extension().string();
    if ((ext == ".glb" || ext == ".gltf" || ext == ".obj") && ext.substr(1) != *o.format) {
      return UsageError("--format " + *o.format + " contradicts --out " + *o.out);
    }
  }
  // One file holding every level is glTF's.
  if (o.chain.lod == fogliame::LodForm::Siblings || o.chain.lod == fogliame::LodForm::MsftLod) {
    // Without --format, the --out extension decides; with neither, the format will be glb.
    const bool obj =
        o.format ? *o.format == "obj" : o.out && fs::path(*o.out).extension().string() == ".obj";
    if (obj) return UsageError("--lod siblings and msft_lod need glb or gltf, not obj");
  }
  return true;
}

// The format: --format, else the extension of --out, else glb.
std::string FormatOf(const Options& o) {
  if (o.format) return *o.format;
  if (o.out) {
    const std::string ext = fs::path(*o.out).extension().string();
    if (ext == ".gltf" || ext == ".obj" || ext == ".glb") return ext.substr(1);
  }
  return "glb";
}

// ---------------------------------------------------------------------------------------------
// One plant
// ---------------------------------------------------------------------------------------------
struct Job {
  const Options* options;
  brevra::PlantPreset plant;
  std::string format;
  std::string out;
  // Keyed by the part names "bark", "leaves" and "floor", as filled in main.
  std::map<std::string, fogliame::Picture> pictures;  // by part name
  fogliame::Picture none;                             // for a picture that is missing
  // A part with no usable picture gets the empty Picture instead of a missing-key lookup.
  const fogliame::Picture& Decoded(const std::string& part) const {
    const auto it = pictures.find(part);
    return it == pictures.end() ? none : it->second;
  }
};

// A single plant uses --out as it is. In a batch, the seed is added to the stem in the same
// folder, so "out/bush.glb" with seed 7 becomes "out/bush-7.glb".
std::string PathOf(const Job& job, std::uint32_t seed) {
  if (job.options->count == 0) return job.out;
  const fs::path p(job.out);
  return (p.parent_path() /
          (p.stem().string() + "-" + std::to_string(seed) + p.extension().string()))
      .string();
}

// The demo's floor: the floor picture once across the 20 x 20 square.
void DrawFloor() {
  GLuint names[3] = {};
  brevra::gl::GenTextures(3, names);  // bark, leaves, floor: the floor's is its own
  brevra::gl::BindTexture(GL_TEXTURE_2D, names[2]);
  // One quad spanning -10 to 10 in x and z at height 0.
  brevra::Quad(-10, 0, -10, 10, 0, -10, -10, 0, 10, 10, 0, 10);
}

// Totals reported for the summary line: triangles, and bytes over every file written.
struct Written {
  std::uintmax_t bytes = 0;
  std::size_t triangles = 0;
};

// Grows and writes the plant of `seed`; false with the reason on stderr.
bool WritePlant(const Job& job, std::uint32_t seed, Written& written) {
  brevra::Mesh mesh = brevra::GrowPlant(job.plant.Plant, seed, job.options->wind);
  if (job.options->floor) {
    // Only done with --floor. The floor's draw calls are recorded into the same mesh as the plant.
    brevra::MeshRecordStart();
    brevra::SetGLRefractive();
    brevra::MeshAddCall(mesh, DrawFloor);
    brevra::MeshCaptureClear();
  }
  mesh.Name = fogliame::PlantName(job.options->plant, job.plant, seed);
  for (brevra::MeshPart& part : mesh.Parts) {
    // The only unnamed part is taken to be the floor's, which picks the floor picture.
    if (part.Name.empty()) part.Name = "floor";
    const auto it = job.pictures.find(part.Name);
    if (it != job.pictures.end()) {
      part.ImageName = it->second.name;
      part.ImagePng = it->second.png;
    }
  }
  const std::string path = PathOf(job, seed);
  // In a batch, the message names the seed so the failing plant can be found.
  auto failed = [&](const std::string& why) {
    if (job.options->count > 0) {
      std::fprintf(stderr, "%s: plant of seed %u: %s\n", kTool, seed, why.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", kTool, why.c_str());
    }
    return false;
  };
  // Levels of detail or an impostor go through WriteChain, which gets the decoded leaf and bark
  // pictures and reports its own totals.
  if (job.options->chain.lod != fogliame::LodForm::None || job.options->chain.impostor) {
    fogliame::ChainWritten chain;
    std::string error;
    if (!fogliame::WriteChain(mesh, path, job.format, job.options->chain, job.Decoded("leaves"),
                              job.Decoded("bark"), chain, error)) {
      return failed(error);
    }
    written.triangles += chain.triangles;
    written.bytes += chain.bytes;
    return true;
  }
  // Any format other than gltf or obj writes GLB.
  const bool ok = job.format == "gltf"  ? brevra::MeshWriteGLTF(path, mesh)
                  : job.format == "obj" ? brevra::MeshWriteOBJ(path, mesh)
                                        : brevra::MeshWriteGLB(path, mesh);
  if (!ok) return failed(brevra::MeshLastError);
  written.triangles += brevra::MeshTriangleCount(mesh);
  std::error_code ec;
  written.bytes += fs::file_size(path, ec);
  const fs::path stem = fs::path(path).parent_path() / fs::path(path).stem();
  for (const char* side : {".bin", ".mtl"}) {
    // fs::file_size with an error code gives (uintmax_t)-1 when the file is missing. Multiplying
    // by !ec turns that into 0, so of .bin and .mtl only the side file that exists counts.
    if (job.format != "glb") written.bytes += fs::file_size(stem.string() + side, ec) * !ec;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Batches: a progress bar
// ---------------------------------------------------------------------------------------------
void Progress(std::uint32_t done, std::uint32_t total, double elapsed) {
  constexpr int kWidth = 30;
  const int filled = static_cast<int>(std::uint64_t{done} * kWidth / total);
  char left[32] = "";
  if (done > 0 && done < total) {
    std::snprintf(left, sizeof left, ", %.0f s left", elapsed / done * (total - done));
  }
  std::fprintf(stderr, "\r[%.*s%*s] %u/%u plants%s   ", filled,
               "==============================", kWidth - filled, "", done, total, left);
  // The line is ended only when the batch is complete.
  if (done == total) std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Each plant as a task of the batch: what it wrote, reported as (triangles, bytes).
bool PlantTask(const Job& job, std::uint32_t k, fogliame::TaskReport& report) {
  Written one;
  if (!WritePlant(job, job.options->plant.seed + k, one)) return false;
  report.a = one.triangles;
  report.b = one.bytes;
  return true;
}

// From 1 MiB upward the size is shown in MB, and below that in kB. For example, 1572864 bytes
// gives "1.5 MB".
std::string Size(std::uintmax_t bytes) {
  char text[32];
  if (bytes >= 1u << 20) {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f kB", bytes / 1024.0);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Taken before the options are parsed. A worker process parses the same command line and then
  // runs only its share.
  const auto share = fogliame::WorkerShare(argc, argv);  // a worker of a batch, started again
  Options o;
  if (!ParseOptions(argc, argv, o)) return 2;
  if (o.help) {
    PrintUsage(stdout);
    return 0;
  }
  // Help and the preset list end the program before any plant or file is touched.
  if (o.listPresets) {
    fogliame::PrintPresets(stdout);
    return 0;
  }
  Job job;
  job.options = &o;
  std::string error;
  if (!fogliame::ResolvePlant(o.plant, job.plant, error)) {
    std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
    return 2;
  }
  // Saving a preset ends the run; no mesh is written.
  if (o.plant.savePreset) {
    if (!fogliame::SavePreset(*o.plant.savePreset, job.plant, error)) {
      std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
      return 1;
    }
    return 0;
  }
  job.format = FormatOf(o);
  // Without --out, the name follows the format, for example "bush.obj".
  job.out = o.out.value_or("bush." + job.format);

  // The folder the files go to, made as needed.
  const fs::path folder = fs::path(job.out).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      std::fprintf(stderr, "%s: cannot make the folder %s: %s\n", kTool, folder.string().c_str(),
                   ec.message().c_str());
      return 1;
    }
  }

  // The pictures that are needed, each with a warning when it cannot be used.
  std::vector<std::pair<Role, const char*>> needed = {{Role::Bark, "bark"},
                                                      {Role::Leaves, "leaves"}};
  // The floor picture is looked for only when the floor is drawn.
  if (o.floor) needed.push_back({Role::Floor, "floor"});
  std::vector<Role> roles;
  for (const auto& n : needed) roles.push_back(n.first);
  const fs::path pictures = fogliame::PictureFolder(o.pictures, roles);
  for (const auto& [role, part] : needed) {
    fogliame::Picture picture;
    std::string why;
    if (fogliame::LoadPicture(pictures, role, picture, why)) {
      job.pictures[part] = std::move(picture);
    } else if (!share) {  // (a worker started again would only say it once more)
      std::fprintf(stderr, "%s: warning: picture %s: %s; the %s are untextured\n", kTool,
                   fogliame::PictureFile(role), why.c_str(),
                   role == Role::Leaves ? "leaves"
                   : role == Role::Bark ? "bark and branches"
                                        : "floor's triangles");
    }
  }

  // The demo's process set-up: floating-point faults masked.
  fedisableexcept(FE_ALL_EXCEPT);
  const std::uint32_t files = o.count > 0 ? o.count : 1;
  std::uint32_t jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  // Never more workers than files, so "--count 3" on 8 cores runs 3 workers.
  jobs = std::min(jobs, files);
  const auto task = [&job](std::uint32_t k, fogliame::TaskReport& report) {
    return PlantTask(job, k, report);
  };
  // A worker returns here with its share's result and prints no summary.
  if (share) return fogliame::RunWorkerShare(*share, files, task);
  // The bar is shown only for batches, only when stderr is a terminal, and only without --quiet.
  const bool bar = o.count > 0 && isatty(STDERR_FILENO) == 1 && !o.quiet;
  Written written;
  std::uint32_t done = 0;
  const auto start = std::chrono::steady_clock::now();
  const bool ok =
      fogliame::RunTasks(argc, argv, files, jobs, task, [&](const fogliame::TaskReport& report) {
        written.triangles += report.a;
        written.bytes += report.b;
        ++done;
        if (bar) {
          Progress(done, files,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
      });
  // A batch that stopped early leaves the bar's line unfinished, so it is ended here.
  if (bar && done < files) std::fputc('\n', stderr);
  if (!ok) return 1;

  // The summary line goes only to a terminal stdout.
  if (!o.quiet && isatty(STDOUT_FILENO) == 1) {
    if (o.count == 0) {
      std::printf("wrote %s: %zu triangles, %s\n", job.out.c_str(), written.triangles,
                  Size(written.bytes).c_str());
    } else {
      // A batch names its first and last file, for seeds N and N + K - 1.
      std::printf("wrote %u files, %s .. %s: %zu triangles, %s\n", files,
                  PathOf(job, o.plant.seed).c_str(), PathOf(job, o.plant.seed + files - 1).c_str(),
                  written.triangles, Size(written.bytes).c_str());
    }
  }
  return 0;
}

// fogliame-snapshot: renders the demo's bush scene without a display and writes it as a PNG.
//
//   fogliame-snapshot [--out FILE] [--width W] [--height H] [--xrot DEG] [--yrot DEG]
//                     [--depth D] [--preset NAME] [--preset-file FILE] [--seed N]
//                     [--pictures DIR] [--save-preset FILE] [--wind T] [--level N] [-h]
//
// Runs the demo's own set-up and frame code on the headless platform (real OpenGL through an EGL
// pbuffer): the "Fogliame generico" window in its captioned form, the projection, culling and
// light, the scene's display lists, then one frame with the camera angles and distance given,
// read back with glReadPixels before any swap. The pictures are read by name from the working
// directory, like the demo does, after moving into the picture folder (--pictures, or the
// working folder, the program's folder or the installed share/fogliame, whichever holds them).
// The window is sized so that its client area is exactly W x H. Alpha is written as 255: the
// demo's clear alpha is 0, and a screen shows no alpha, so the picture is what a window would
// show.
//
// --preset, --preset-file and --seed grow another plant (brevra::CompilePlant with the demo's
// textures), as fogliame-export does with the same options; without them the demo's own set-up
// runs. Message boxes the library shows (a damaged image, say) are answered OK and printed on
// stderr.
//
// --wind T draws the plant as its wind data moves it at time T (brevra::MeshInWind with the
// library's default sway and flutter): the plant is grown without GL with its wind data, moved,
// and drawn through a list that takes the bush's place in the scene. --level N draws level N of
// the plant's levels of detail (brevra::MakePlantLevels, the leaf picture's cut-out) that way.
#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>  // Required for: fedisableexcept
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brevra/geometry/gl_stream.h"
#include "brevra/geometry/render.h"
#include "brevra/mesh/file_set.h"
#include "brevra/plants/levels.h"
#include "brevra/plants/plant.h"
#include "brevra/plants/wind.h"
#include "brevra/platform/headless.h"
#include "brevra/platform/platform.h"
#include "brevra/platform/state.h"  // Required for: Cp1252ToUtf8
#include "brevra/window/input.h"
#include "brevra/window/window.h"
#include "brevra/textures/textures.h"
#include "brevra/window/camera.h"
#include "demo/app.h"
#include "demo/scene.h"
#include "tools/plant_tool.h"
#include "tools/png_write.h"

namespace {

namespace pf = brevra::platform;

// ---- Options ----
constexpr const char* kTool = "fogliame-snapshot";

struct Options {
  std::string out = "bush.png";
  int width = 800;
  int height = 600;
  std::optional<float> xrot, yrot, depth;  // unset: the library's start values
  std::optional<float> wind;               // unset: the plant at rest
  int level = -1;                          // -1: the plant's own lists
  fogliame::PlantOptions plant;            // nothing given: the demo's own set-up
  std::optional<std::string> pictures;
};

constexpr int kMaxSize = 8192;

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: fogliame-snapshot [options]\n"
               "Renders the demo's bush scene without a display into a PNG file, with the demo's\n"
               "own code on a headless OpenGL context.\n"
               "\n"
               "  --out FILE          the PNG file (default: bush.png)\n"
               "  --width W           picture width, 1 to 8192 (default: 800)\n"
               "  --height H          picture height, 1 to 8192 (default: 600)\n"
               "  --xrot DEG          camera angle about the horizontal axis, degrees, as a\n"
               "                      vertical drag leaves it (default: 0, the demo's start)\n"
               "  --yrot DEG          camera angle about the vertical axis, degrees, as a\n"
               "                      horizontal drag leaves it (default: 0)\n"
               "  --depth D           camera distance, negative is nearer (default: 0)\n"
               "  --wind T            the plant as the wind moves it at time T, seconds (its\n"
               "                      sway, 5 %% of its height, and leaf flutter, 0.5 %%; see\n"
               "                      docs/wind.md) (default: none, the plant at rest)\n"
               "  --level N           level N of the plant's levels of detail, 0 to 3 (0: the\n"
               "                      full plant drawn as a mesh; 1 to 3: at most 50, 20 and 5 %%\n"
               "                      of its triangles) (default: none, the plant's own lists)\n"
               "%s"
               "  --pictures DIR      folder of Floor04.bmp, corteccia02.bmp and acacia.tga\n"
               "                      (default: the working folder, else the program's folder,\n"
               "                      else the installed share/fogliame)\n"
               "  -h, --help          print this help and exit\n"
               "\n"
               "Exit codes: 0 written; 1 no GL context or the file could not be written (no\n"
               "partial file is left); 2 a bad command line or preset file.\n",
               fogliame::kPlantOptionsHelp);
}

bool ParseInt(const char* text, int& value) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 1 || v > kMaxSize) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseFloat(const char* text, std::optional<float>& value) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || std::abs(v) > 1e6) {
    return false;
  }
  value = static_cast<float>(v);
  return true;
}

bool UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s (try '%s -h')\n", kTool, message.c_str(), kTool);
  return false;
}

// Accepts "--name value" and "--name=value". Returns false (after one line) on a bad command
// line; `help` is set for --help.
bool ParseOptions(int argc, char** argv, Options& options, bool& help) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    std::string name(arg), value;
    bool hasInline = false;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = std::string(arg.substr(0, eq));
      value = std::string(arg.substr(eq + 1));
      hasInline = true;
    }
    const bool known = name == "--out" || name == "--width" || name == "--height" ||
                       name == "--xrot" || name == "--yrot" || name == "--depth" ||
                       name == "--seed" || name == "--preset" || name == "--preset-file" ||
                       name == "--save-preset" || name == "--pictures" || name == "--wind" ||
                       name == "--level";
    if (!known) return UsageError("unknown option '" + std::string(arg) + "'");
    if (!hasInline) {
      if (i + 1 >= argc) return UsageError(name + " needs a value");
      value = argv[++i];
    }
    std::string error;
    if (fogliame::TakePlantOption(name, value, options.plant, error)) {
      if (!error.empty()) return UsageError(error);
      continue;
    }
    bool ok = true;
    const char* range = "";
    if (name == "--out") {
      ok = !value.empty();
      if (ok) options.out = value;
    } else if (name == "--pictures") {
      ok = !value.empty();
      if (ok) options.pictures = value;
    } else if (name == "--level") {
      ok = value.size() == 1 && value[0] >= '0' && value[0] <= '3';
      if (ok) options.level = value[0] - '0';
      range = " (0, 1, 2 or 3)";
    } else if (name == "--width" || name == "--height") {
      ok = ParseInt(value.c_str(), name == "--width" ? options.width : options.height);
      range = " (a whole number from 1 to 8192)";
    } else {
      ok = ParseFloat(value.c_str(), name == "--xrot"   ? options.xrot
                                     : name == "--yrot" ? options.yrot
                                     : name == "--wind" ? options.wind
                                                        : options.depth);
      range = " (a number from -1000000 to 1000000)";
    }
    if (!ok) return UsageError("bad value '" + value + "' for " + name + range);
  }
  return true;
}

// ---- Rendering ----

// Resizes the main window so that its client area is width x height (the captioned window's
// frame is added by the window system). Returns the client size reached.
pf::RECT FitClientArea(int width, int height) {
  pf::RECT client{};
  pf::GetClientRect(brevra::HWindow, &client);
  if (client.right - client.left != width || client.bottom - client.top != height) {
    pf::RECT outer{};
    pf::GetWindowRect(brevra::HWindow, &outer);
    const int frameX = (outer.right - outer.left) - (client.right - client.left);
    const int frameY = (outer.bottom - outer.top) - (client.bottom - client.top);
    pf::MoveWindow(brevra::HWindow, outer.left, outer.top, width + frameX, height + frameY, true);
    pf::GetClientRect(brevra::HWindow, &client);
  }
  return client;
}

void ReportMessageBoxes() {
  for (const auto& box : pf::headless::MessageBoxLog()) {
    // The library's texts are Windows-1252; a terminal reads UTF-8.
    std::fprintf(stderr, "%s: message box \"%s\": %s\n", kTool,
                 pf::detail::Cp1252ToUtf8(box.caption.c_str()).c_str(),
                 pf::detail::Cp1252ToUtf8(box.text.c_str()).c_str());
  }
}

// The library ends the process after a fatal set-up failure (no GL, say) with a message box and
// exit code 0, as the demo does; for this tool that is a failure: its message and exit code 1.
bool g_finished = false;
void OnEarlyExit() {
  if (g_finished) return;
  ReportMessageBoxes();
  std::fprintf(stderr, "%s: the demo's set-up failed; no picture was written\n", kTool);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!ParseOptions(argc, argv, options, help)) return 2;
  if (help) {
    PrintUsage(stdout);
    return 0;
  }
  brevra::PlantPreset plant;
  std::string error;
  if (!fogliame::ResolvePlant(options.plant, plant, error)) {
    std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
    return 2;
  }
  if (options.plant.savePreset) {
    if (!fogliame::SavePreset(*options.plant.savePreset, plant, error)) {
      std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
      return 1;
    }
    return 0;
  }

  // The pictures, each with a warning when it cannot be used; then into their folder, where the
  // demo's set-up reads them by name. The output path is taken before the move.
  const std::vector<fogliame::Role> roles = {fogliame::Role::Floor, fogliame::Role::Bark,
                                             fogliame::Role::Leaves};
  const std::filesystem::path pictures = fogliame::PictureFolder(options.pictures, roles);
  fogliame::Picture leafPicture;  // its cut-out shapes the levels' leaf cards
  for (const fogliame::Role role : roles) {
    fogliame::Picture picture;
    std::string why;
    if (fogliame::LoadPicture(pictures, role, picture, why)) {
      if (role == fogliame::Role::Leaves) leafPicture = std::move(picture);
    } else {
      std::fprintf(stderr, "%s: warning: picture %s: %s; it is drawn untextured (grey)\n", kTool,
                   fogliame::PictureFile(role), why.c_str());
    }
  }
  const std::string out = std::filesystem::absolute(options.out).string();
  std::error_code moved;
  std::filesystem::current_path(pictures, moved);
  if (moved) {
    std::fprintf(stderr, "%s: cannot use the picture folder %s: %s\n", kTool,
                 pictures.string().c_str(), moved.message().c_str());
    return 1;
  }

  // The demo's process set-up: floating-point faults masked for the whole process.
  fedisableexcept(FE_ALL_EXCEPT);
  if (!pf::Init(pf::Backend::Headless)) {
    std::fprintf(stderr, "%s: the headless platform cannot start (no EGL?)\n", kTool);
    return 1;
  }
  // After the platform's state exists, so that it outlives the handler.
  static_cast<void>(pf::headless::MessageBoxLog());
  std::atexit(OnEarlyExit);
  // A screen large enough for the window and its frame; every box is answered OK.
  pf::headless::SetScreenSize(std::max(1024, options.width + 64),
                              std::max(768, options.height + 64));
  pf::headless::AnswerMessageBoxes(pf::IDOK);

  // The demo's start-up, answered "No" (a captioned window), then its scene set-up.
  brevra::FullScreen = false;
  brevra::OGLWindowSetting(brevra::ARROW, "", brevra::GENERIC, "");
  brevra::CreateOGLWindow("Fogliame generico", options.width, options.height, 32,
                          brevra::FullScreen);
  const pf::RECT client = FitClientArea(options.width, options.height);
  const int width = client.right - client.left, height = client.bottom - client.top;
  if (width != options.width || height != options.height) {
    std::fprintf(stderr, "%s: the window's client area is %d x %d, not %d x %d\n", kTool, width,
                 height, options.width, options.height);
  }
  if (!options.plant.seedGiven && !options.plant.presetGiven) {
    fogliame::SetUpDemo();
  } else {
    // The demo's set-up with the plant grown from the options, binding the demo's textures.
    brevra::OpenGL_Init(100, 0, 0, 0, 0);
    brevra::SetGLRefractive();
    brevra::SetGLLight(GL_LIGHT0, 0, 0, 0, 0.1f);
    brevra::OpenGL_Texture();
    brevra::CESPUGLIO = brevra::CompilePlant(plant.Plant, options.plant.seed,
                                             {brevra::TextureID2[1], brevra::TextureTGA2[0].TexID});
    if (plant.Plant.Scale != 5.0f) {
      // The demo draws its bush five times its modelled size; another size is scaled in here.
      const std::uint32_t grown = brevra::CESPUGLIO;
      const float k = plant.Plant.Scale / 5.0f;
      brevra::CESPUGLIO = glGenLists(1);
      glNewList(brevra::CESPUGLIO, GL_COMPILE);
      glScalef(k, k, k);
      glCallList(grown);
      glEndList();
    }
  }

  if (options.wind || options.level >= 0) {
    // The plant grown again without GL (with its wind data), reduced to the level asked for,
    // moved, and drawn by a list in the bush's place: its positions back in the lists' own
    // units (the scene scales them by five, and a plant of another size by the factor above),
    // its parts on the demo's textures.
    brevra::Mesh grown = brevra::GrowPlant(plant.Plant, options.plant.seed);
    if (options.level > 0) {
      if (!brevra::PlantLevelsAvailable()) {
        std::fprintf(stderr, "%s: levels of detail need meshoptimizer, which this build lacks\n",
                     kTool);
        g_finished = true;
        return 1;
      }
      brevra::LeafCutout cutout;
      cutout.Width = leafPicture.width;
      cutout.Height = leafPicture.height;
      for (std::size_t i = 3; i < leafPicture.rgba.size(); i += 4) {
        cutout.Alpha.push_back(leafPicture.rgba[i]);
      }
      grown = std::move(brevra::MakePlantLevels(grown, cutout)[options.level].Plant);
    }
    if (options.wind) grown = brevra::MeshInWind(grown, *options.wind);
    for (brevra::MeshPart& part : grown.Parts) {
      const bool leaves = part.AlphaCutoff >= 0 && part.Wind.size() == part.Vertices.size() * 3;
      for (std::size_t i = 0; i < part.Vertices.size(); ++i) {
        brevra::MeshVertex& v = part.Vertices[i];
        for (float& c : v.Position) c /= plant.Plant.Scale;
        // The lists give each leaf disc's centre (flutter weight 0) a zero normal, which GL
        // lights with the ambient light alone; a mesh must give it the disc's normal. The
        // centres are given the lists' zero normal here, so the leaves are shaded nearly as the
        // lists shade them.
        if (leaves && part.Wind[i * 3 + 2] == 0.0f) v.Normal[0] = v.Normal[1] = v.Normal[2] = 0;
      }
      part.Texture = part.Texture == 1 ? brevra::TextureID2[1] : brevra::TextureTGA2[0].TexID;
    }
    const float k = plant.Plant.Scale / 5.0f;
    brevra::CESPUGLIO = glGenLists(1);
    glNewList(brevra::CESPUGLIO, GL_COMPILE);
    if (k != 1.0f) glScalef(k, k, k);
    brevra::MeshDraw(grown);
    glEndList();
  }

  // The camera, as the mouse would have left it.
  if (options.xrot) brevra::XRot = brevra::XRot2 = *options.xrot;
  if (options.yrot) brevra::YRot = brevra::YRot2 = *options.yrot;
  if (options.depth) brevra::Depth = brevra::Depth2 = *options.depth;

  // One frame, read back before the swap.
  fogliame::DrawFrame();
  glFinish();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;

  ReportMessageBoxes();
  brevra::DeleteOGLWindow();
  pf::Shutdown();

  // The rows come bottom first; the PNG wants the top first.
  std::vector<std::uint8_t> topDown(pixels.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::memcpy(topDown.data() + y * row, pixels.data() + (height - 1 - y) * row, row);
  }
  const std::vector<std::uint8_t> png = brevra::tools::EncodePngRGBA(topDown.data(), width, height);
  brevra::detail::FileSet file;
  file.Add(out, png.data(), png.size());
  g_finished = true;
  if (png.empty() || !file.Commit()) {
    std::fprintf(stderr, "%s: %s\n", kTool,
                 png.empty() ? "the picture cannot be encoded" : file.error().c_str());
    return 1;
  }
  return 0;
}

// The plant options and the scene's pictures of the fogliame tools (see plant_tool.h).
#include "tools/plant_tool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "brevra/mesh/file_set.h"
#include "brevra/platform/bitmap.h"
#include "brevra/textures/tga_core.h"
#include "tools/png_write.h"
#include "tools/program_path.h"

namespace fogliame {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Plant options
// ---------------------------------------------------------------------------------------------
const char* const kPlantOptionsHelp =
    "  --preset NAME       built-in plant (default: demo, the demo's bush); see --list-presets\n"
    "  --preset-file FILE  a preset file (JSON) read over the preset: every key optional\n"
    "                      (default: none)\n"
    "  --save-preset FILE  write the plant's description as a preset file and stop\n"
    "                      (default: none)\n"
    "  --seed N            seed of the random source, 0 to 4294967295 (default: 0, the demo's)\n";

// The first character must be a digit, which rejects empty text, spaces and a sign that strtoull
// would accept ("-1" would wrap to a huge value). The whole text must be consumed, errno catches
// overflow of unsigned long long, and the cap rejects "4294967296". `seed` is untouched on false.
bool ParseSeed(const char* text, std::uint32_t& seed) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
  seed = static_cast<std::uint32_t>(v);
  return true;
}

// Returns true for any option it owns, even with a bad value: the problem goes to `error`, so the
// caller must check `error` separately. False means the name is not one of these options.
bool TakePlantOption(std::string_view name, const std::string& value, PlantOptions& options,
                     std::string& error) {
  if (name == "--seed") {
    if (!ParseSeed(value.c_str(), options.seed)) {
      error = "seed '" + value + "' is not a number from 0 to 4294967295";
    }
    // Marked as given even when the value was refused.
    options.seedGiven = true;
    return true;
  }
  if (name == "--preset") {
    if (brevra::FindPlantPreset(value) == nullptr) {
      std::string names;
      for (const auto& p : brevra::PlantPresets()) names += (names.empty() ? "" : ", ") + p.Name;
      // Lists every preset's name, comma-separated, so the message shows the choices.
      error = "unknown preset '" + value + "' (" + names + ")";
    }
    // Stored even when unknown; the message in `error` is what stops the run.
    options.preset = value;
    options.presetGiven = true;
    return true;
  }
  if (name == "--preset-file" || name == "--save-preset") {
    if (value.empty()) error = std::string(name) + " needs a file name";
    (name == "--preset-file" ? options.presetFile : options.savePreset) = value;
    // A preset file counts as choosing the plant; --save-preset does not.
    if (name == "--preset-file") options.presetGiven = true;
    return true;
  }
  return false;
}

// Dereferences the lookup directly, so `options.preset` must name a known preset (TakePlantOption
// reports any other name).
bool ResolvePlant(const PlantOptions& options, brevra::PlantPreset& plant, std::string& error) {
  plant = *brevra::FindPlantPreset(options.preset);
  if (!options.presetFile) return true;
  std::ifstream in(*options.presetFile, std::ios::binary);
  if (!in) {
    error = "cannot read " + *options.presetFile + ": " + std::strerror(errno);
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  brevra::PlantPreset read = plant;
  // The name starts as the file's stem: "tall.json" gives "tall".
  read.Name = fs::path(*options.presetFile).stem().string();
  // Read into a copy, so on failure `plant` still holds the built-in preset unchanged.
  if (!brevra::ReadPlantPreset(text, read, why, true)) {
    error = *options.presetFile + ": " + why;
    return false;
  }
  plant = std::move(read);
  return true;
}

// "demo" with seed 7 gives "demo-seed7"; an empty name gives "plant-seed7". The options are not
// used.
std::string PlantName(const PlantOptions&, const brevra::PlantPreset& plant, std::uint32_t seed) {
  return (plant.Name.empty() ? std::string("plant") : plant.Name) + "-seed" + std::to_string(seed);
}

// Written through a FileSet, so the preset file is written only by its Commit.
bool SavePreset(const std::string& path, const brevra::PlantPreset& plant, std::string& error) {
  brevra::detail::FileSet files;
  files.Add(path, brevra::WritePlantPreset(plant));
  if (files.Commit()) return true;
  error = files.error();
  return false;
}

void PrintPresets(std::FILE* to) {
  for (const brevra::PlantPreset& p : brevra::PlantPresets()) {
    const brevra::PlantDescription& d = p.Plant;
    std::fprintf(to,
                 "%-8s %s\n         sides %d, depth %d, bark size %g, tufts %d, tuft size %g, "
                 "volume %g, stretch %g %g %g,\n         radius %g, height %g, branch scale %g, "
                 "leaf spacing %g, second scale %g,\n         twist %g, spread %g, tilt %g + "
                 "%g, scale %g\n",
                 p.Name.c_str(), p.About.c_str(), d.Sides, d.Depth, d.BarkSize, d.Tufts, d.TuftSize,
                 d.Volume, d.Stretch[0], d.Stretch[1], d.Stretch[2], d.Radius, d.Height,
                 d.BranchScale, d.LeafSpacing, d.SecondScale, d.TwistRange, d.SpreadRange,
                 d.TiltBase, d.TiltRange, d.Scale);
  }
}

// ---------------------------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------------------------
const char* PictureFile(Role role) {
  // The names make-demo-images writes; "" is returned only for a value outside the enum.
  switch (role) {
    case Role::Floor:
      return "Floor04.bmp";
    case Role::Bark:
      return "corteccia02.bmp";
    case Role::Leaves:
      return "acacia.tga";
  }
  return "";
}

namespace {

// The running program's folder ("" when the system does not say).
fs::path ProgramFolder() { return ProgramPath().parent_path(); }

// Tells a missing path, something that is not a regular file and a failure to open apart, each
// with its own message in `why`.
bool ReadFile(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& why) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    why = "not found in " + path.parent_path().string();
    return false;
  }
  if (!fs::is_regular_file(status)) {
    why = "not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  // In one read: the file's size, then its bytes.
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure, which the check below refuses.
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  if (size < 0 || !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    // EIO stands in when the failed read left errno unset.
    why = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

}  // namespace

// An explicit folder is returned unchecked. Otherwise the candidates are tried in order (working
// directory, program folder, the data folder relative to the program, the installed data), and the
// first holding any one of the needed pictures wins. When none does, the working directory is
// returned, so later load errors name it.
fs::path PictureFolder(const std::optional<std::string>& option, const std::vector<Role>& needed) {
  if (option) return fs::path(*option);
  std::vector<fs::path> candidates = {fs::current_path()};
  const fs::path program = ProgramFolder();
  if (!program.empty()) {
    candidates.push_back(program);
    candidates.push_back(program / FOGLIAME_BIN_TO_DATA);
  }
  candidates.push_back(FOGLIAME_INSTALLED_DATA);
  for (const fs::path& folder : candidates) {
    for (Role role : needed) {
      std::error_code ec;
      if (fs::exists(folder / PictureFile(role), ec)) return folder.lexically_normal();
    }
  }
  return fs::current_path();
}

// `out.name` is set before decoding, but the size, pixels and PNG only on success, so on failure
// `out` may be partly changed.
bool LoadPicture(const fs::path& folder, Role role, Picture& out, std::string& why) {
  const fs::path path = folder / PictureFile(role);
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, bytes, why)) return false;
  out.name = path.stem().string();
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  // The role, not the file's extension, chooses the decoder: leaves as TGA, the rest as BMP.
  if (role == Role::Leaves) {
    brevra::TGATexture tga;
    const brevra::TgaStatus status = brevra::DecodeTGA(bytes.data(), bytes.size(), tga);
    if (status != brevra::TgaStatus::Ok) {
      why = std::string("the TGA reader refuses it: ") + brevra::TgaStatusMessage(status).text;
      return false;
    }
    width = static_cast<int>(tga.Width);
    height = static_cast<int>(tga.Height);
    // 3 or 4 channels; with 3, alpha is 255. Bytes are copied in the order DecodeTGA gives them,
    // without the swap the BMP path does.
    const int channels = static_cast<int>(tga.Bpp / 8);
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
      const std::uint8_t* p = tga.ImageData + i * channels;
      rgba[i * 4] = p[0];
      rgba[i * 4 + 1] = p[1];
      rgba[i * 4 + 2] = p[2];
      rgba[i * 4 + 3] = channels == 4 ? p[3] : 255;
    }
    // Freed only after every pixel has been copied out.
    brevra::FreeTGAImage(tga);
  } else {
    namespace pf = brevra::platform;
    pf::DibImage dib;
    const pf::BmpError error = pf::DecodeBmp(bytes.data(), bytes.size(), dib);
    if (error != pf::BmpError::None) {
      why = std::string("the BMP reader refuses it: ") + pf::BmpErrorText(error);
      return false;
    }
    // The slots take what the information header states: 24 or 32 bits.
    const std::uint32_t header = bytes.size() >= 18 ? bytes[14] | (bytes[15] << 8) : 0;
    if (header < 40 || (dib.bitsPerPixel != 24 && dib.bitsPerPixel != 32)) {
      why =
          "the texture slots take 24- or 32-bit pictures with a 40-byte or larger header; "
          "this one has " +
          std::to_string(dib.bitsPerPixel) + " bits" + (header < 40 ? " and the core header" : "");
      return false;
    }
    width = dib.width;
    height = dib.height;
    const int bytesPerPixel = dib.bitsPerPixel / 8;
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // Rows as they lie in memory, the order the slots upload them; blue, green, red (, alpha).
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = dib.pixels.data() + static_cast<std::size_t>(y) * dib.stride;
      std::uint8_t* to = rgba.data() + static_cast<std::size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
        // Blue and red swap into RGBA order.
        to[x * 4] = p[2];
        to[x * 4 + 1] = p[1];
        to[x * 4 + 2] = p[0];
        to[x * 4 + 3] = bytesPerPixel == 4 ? p[3] : 255;
      }
    }
  }
  // An empty result means encoding failed; the size and pixels are stored only after it succeeds.
  out.png = brevra::tools::EncodePngRGBA(rgba.data(), width, height);
  if (out.png.empty()) {
    why = "cannot be encoded as PNG";
    return false;
  }
  out.width = width;
  out.height = height;
  out.rgba = std::move(rgba);
  return true;
}

}  // namespace fogliame

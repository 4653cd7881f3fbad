// fogliame-export's levels of detail and impostors (see plant_chain.h).
#include "tools/plant_chain.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "brevra/mesh/file_set.h"
#include "brevra/plants/impostor.h"
#include "brevra/plants/levels.h"
#include "brevra/window/offscreen.h"
#include "tools/png_write.h"

namespace fogliame {
namespace {

namespace fs = std::filesystem;

// The cards show from 4 % of the screen's height down to 1 %; below, nothing is drawn.
constexpr float kCardsCoverage = 0.01f;

// The impostor's drawing context, made once a process (each worker of a batch has its own),
// with the plant's pictures as mipmapped textures.
struct ImpostorGL {
  // Set on the first call whether or not the context could be made, so a failed creation is not
  // retried and every later call gets the same `error`.
  bool tried = false;
  // 0 when the offscreen context could not be made; the other fields are then left at their
  // defaults.
  std::uint32_t context = 0;
  // Texture names from `Upload`, 0 for a picture that was missing (width or height 0).
  GLuint bark = 0, leaves = 0;
  std::string error;
};

// Returns 0 for an empty picture without any GL call; otherwise it makes a texture holding the
// whole mipmap chain and leaves no texture bound.
GLuint Upload(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return 0;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The picture's rows are packed with no padding, four bytes a pixel.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Mipmapped, each pixel from the nearest level: the views are small, and trilinear filtering
  // costs a software rasterizer a third more for no difference an atlas keeps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // gluBuild2DMipmaps rescales a picture whose sides are not powers of two before building the
  // levels, so any picture size is accepted.
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, picture.width, picture.height, GL_RGBA,
                    GL_UNSIGNED_BYTE, picture.rgba.data());
  // Unbinding keeps the upload from leaving state behind for the impostor's drawing.
  glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

// The context's drawable holds a row of views, `across` of them, drawn before each read-back.
ImpostorGL& ImpostorContext(const Picture& leaves, const Picture& bark, int view, int across) {
  // One per process: the pictures and sizes passed on the first call are the ones kept, and later
  // arguments are ignored.
  static ImpostorGL gl;
  if (!gl.tried) {
    gl.tried = true;
    // One row of views side by side: for example a view of 64 with 8 across asks for a 512 x 64
    // drawable.
    gl.context = brevra::CreateOffscreenGL(view * across, view);
    if (gl.context == 0) {
      // Kept in the struct so every later call reports the same reason.
      gl.error = std::string("the impostor needs OpenGL: ") + brevra::OffscreenGLError();
    } else {
      gl.bark = Upload(bark);
      gl.leaves = Upload(leaves);
    }
  }
  return gl;
}

// Replaces `bytes` with the whole file; false only when the file cannot be opened.
bool ReadBytes(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// A private folder for staging a plant's files, removed with the object.
struct Staging {
  fs::path folder;
  // Tries up to 16 random names in the system's temporary folder; on failure `folder` stays empty
  // and the reason goes to `error`, which callers detect through `folder.empty()`.
  explicit Staging(std::string& error) {
    std::random_device entropy;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    for (int attempt = 0; attempt < 16 && folder.empty(); ++attempt) {
      const fs::path candidate = base / ("fogliame-export-" + std::to_string(entropy()));
      // create_directory returns false for a name that already exists, so a clash moves on to the
      // next random name.
      if (fs::create_directory(candidate, ec)) folder = candidate;
    }
    if (folder.empty()) error = "cannot make a staging folder in " + base.string();
  }
  // Removes the folder and everything staged in it, ignoring errors, so each return from
  // WriteChain after staging clears it up.
  ~Staging() {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};

// Any format other than "gltf" or "obj" is written as GLB.
bool WriteMesh(const std::string& path, const std::string& format, const brevra::Mesh& mesh) {
  return format == "gltf"  ? brevra::MeshWriteGLTF(path, mesh)
         : format == "obj" ? brevra::MeshWriteOBJ(path, mesh)
                           : brevra::MeshWriteGLB(path, mesh);
}

}  // namespace

// On false `form` is left as it was; "none" is not one of the accepted words.
bool ParseLodForm(const std::string& text, LodForm& form) {
  if (text == "files") {
    form = LodForm::Files;
  } else if (text == "siblings") {
    form = LodForm::Siblings;
  } else if (text == "msft_lod") {
    form = LodForm::MsftLod;
  } else {
    return false;
  }
  return true;
}

bool WriteChain(const brevra::Mesh& plant, const std::string& path, const std::string& format,
                const ChainOptions& options, const Picture& leaves, const Picture& bark,
                ChainWritten& written, std::string& error) {
  const fs::path target(path);
  const std::string stem = target.stem().string(), ext = target.extension().string();
  // Name used for the levels, the cards and the group: the mesh's own name, or the file's stem
  // when it has none.
  const std::string name = plant.Name.empty() ? stem : plant.Name;

  // The levels.
  std::vector<brevra::Mesh> levels;
  std::vector<float> coverage;
  brevra::Mesh forImpostor = plant;  // what the impostor's views draw
  // Levels are also built when only the impostor is asked for and the library can make them, so
  // the impostor can draw level 1; without them the impostor falls back to drawing the full plant.
  if (options.lod != LodForm::None || (options.impostor && brevra::PlantLevelsAvailable())) {
    if (!brevra::PlantLevelsAvailable()) {
      error = "levels of detail need meshoptimizer, which this build of the library lacks";
      return false;
    }
    brevra::LeafCutout cutout;
    // The cutout takes every fourth byte from index 3, the leaf picture's alpha; it stays empty
    // when the picture is missing.
    if (leaves.width > 0) {
      cutout.Width = leaves.width;
      cutout.Height = leaves.height;
      for (std::size_t i = 3; i < leaves.rgba.size(); i += 4)
        cutout.Alpha.push_back(leaves.rgba[i]);
    }
    // A renamed copy, so the levels are named after `name` and not after the caller's mesh.
    brevra::Mesh named = plant;
    named.Name = name;
    auto chain = brevra::MakePlantLevels(named, cutout);
    // The impostor is drawn from level 1: at the views' size it covers what the plant does
    // (the levels' tests), with a tenth of the triangles to draw 514 times.
    if (options.impostor && chain.size() > 1) forImpostor = chain[1].Plant;
    // The chain's meshes are moved out, so `chain` must not be read after this loop.
    if (options.lod != LodForm::None) {
      for (brevra::PlantLevel& level : chain) {
        levels.push_back(std::move(level.Plant));
        coverage.push_back(level.ScreenCoverage);
      }
    }
  }

  // The impostor.
  brevra::PlantImpostor impostor;
  std::vector<std::uint8_t> cardsPng;
  if (options.impostor) {
    // Default options; their view size and grid also size the shared context on its first use.
    const brevra::ImpostorOptions impostorOptions;
    ImpostorGL& gl = ImpostorContext(leaves, bark, impostorOptions.ViewSize, impostorOptions.Grid);
    if (gl.context == 0) {
      error = gl.error;
      return false;
    }
    // Made current before each plant, since the context is shared across calls.
    brevra::MakeOffscreenGLCurrent(gl.context);
    brevra::Mesh drawn = forImpostor;
    for (brevra::MeshPart& part : drawn.Parts) {
      // Textures are matched by part name; any other part gets 0.
      part.Texture = part.Name == "bark" ? gl.bark : part.Name == "leaves" ? gl.leaves : 0;
    }
    if (!brevra::MakePlantImpostor(drawn, impostor, impostorOptions)) {
      error = "the impostor: " + brevra::ImpostorError;
      return false;
    }
    // Encoded once and used twice: embedded in the card level and written as the cards' own file.
    cardsPng = brevra::tools::EncodePngRGBA(impostor.CardsColour.data(), impostor.CardsWidth,
                                            impostor.CardsHeight);
    if (options.lod != LodForm::None) {
      brevra::Mesh cards = impostor.Cards;
      // The cards' suffix is the next index: with levels 0 to 2 they become "<name>_LOD3".
      cards.Name = name + "_LOD" + std::to_string(levels.size());
      bool wind = false;
      // Wind data is kept on the cards only when some part of the plant has any.
      for (const brevra::MeshPart& part : plant.Parts) wind = wind || !part.Wind.empty();
      for (brevra::MeshPart& part : cards.Parts) {
        // Matches the "<stem>_cards.png" file written beside the mesh.
        part.ImageName = stem + "_cards";
        part.ImagePng = cardsPng;
        if (!wind) part.Wind.clear();
      }
      levels.push_back(std::move(cards));
      coverage.push_back(kCardsCoverage);
    }
  }

  // Every file staged first, then all moved into place together.
  Staging staging(error);
  if (staging.folder.empty()) return false;
  auto staged = [&](const std::string& file) { return (staging.folder / file).string(); };
  bool ok = true;
  switch (options.lod) {
    case LodForm::None:
      // Without levels, the plant itself is written, even when levels were built for the impostor.
      ok = WriteMesh(staged(stem + ext), format, plant);
      break;
    case LodForm::Files:
      // One file per level, stopping at the first that fails.
      for (std::size_t l = 0; l < levels.size() && ok; ++l)
        ok = WriteMesh(staged(stem + "_LOD" + std::to_string(l) + ext), format, levels[l]);
      break;
    case LodForm::Siblings:
    case LodForm::MsftLod: {
      brevra::MeshGroup group;
      group.Name = name;
      group.Meshes = levels;
      group.Layout = options.lod == LodForm::Siblings ? brevra::MeshLayout::Siblings
                                                      : brevra::MeshLayout::LevelsOfDetail;
      if (options.lod == LodForm::MsftLod) group.ScreenCoverage = coverage;
      // Anything but "gltf", "obj" included, is written as GLB here.
      ok = format == "gltf" ? brevra::MeshWriteGLTF(staged(stem + ext), group)
                            : brevra::MeshWriteGLB(staged(stem + ext), group);
      break;
    }
  }
  if (!ok) {
    error = brevra::MeshLastError;
    return false;
  }
  // Everything is gathered in memory first; nothing reaches the target folder until `Commit`.
  brevra::detail::FileSet files;
  if (options.impostor) {
    const std::string colour = stem + "_impostor_colour.png";
    const std::string normal = stem + "_impostor_normal_depth.png";
    const std::string cards = stem + "_cards.png";
    const auto colourPng = brevra::tools::EncodePngRGBA(impostor.Colour.data(), impostor.AtlasSize,
                                                        impostor.AtlasSize);
    const auto normalPng = brevra::tools::EncodePngRGBA(impostor.NormalDepth.data(),
                                                        impostor.AtlasSize, impostor.AtlasSize);
    const fs::path dir = target.parent_path();
    files.Add((dir / colour).string(), colourPng.data(), colourPng.size());
    files.Add((dir / normal).string(), normalPng.data(), normalPng.size());
    // Added only when the mesh writer did not already stage a file of that name, so the same path
    // is not added twice.
    if (!fs::exists(staging.folder / cards)) {
      files.Add((dir / cards).string(), cardsPng.data(), cardsPng.size());
    }
    files.Add((dir / (stem + "_impostor.json")).string(),
              brevra::ImpostorJson(impostor, colour, normal, cards));
  }
  std::error_code ec;
  // Each staged file (the mesh and whatever side files its writer made) is read back and
  // re-targeted beside `path` under the same file name.
  for (const auto& entry : fs::directory_iterator(staging.folder, ec)) {
    std::vector<std::uint8_t> bytes;
    if (!ReadBytes(entry.path(), bytes)) {
      error = "cannot read back " + entry.path().string();
      return false;
    }
    files.Add((target.parent_path() / entry.path().filename()).string(), bytes.data(),
              bytes.size());
    // Side files (buffers, pictures) count as the mesh's bytes.
    written.bytes += bytes.size();
  }
  // Set if the listing itself failed, which the loop cannot report.
  if (ec) {
    error = "cannot list " + staging.folder.string() + ": " + ec.message();
    return false;
  }
  if (!files.Commit()) {
    error = files.error();
    return false;
  }
  if (options.impostor) {
    for (const char* file :
         {"_impostor_colour.png", "_impostor_normal_depth.png", "_impostor.json"}) {
      // Counted after the commit from the files on disk; a size that cannot be read adds 0,
      // because it is multiplied by `!ec`.
      written.bytes += fs::file_size(target.parent_path() / (stem + file), ec) * !ec;
    }
  }
  // Triangles of the plant alone when no levels were kept; otherwise the sum over every level, the
  // cards included.
  if (levels.empty()) {
    written.triangles += brevra::MeshTriangleCount(plant);
  } else {
    for (const brevra::Mesh& level : levels) written.triangles += brevra::MeshTriangleCount(level);
  }
  return true;
}

}  // namespace fogliame

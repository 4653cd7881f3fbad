// What fogliame-export writes beyond one plant: its levels of detail (--lod) and its impostor
// (--impostor).
//
// Levels in three forms, as engines read them: one file per level ("<stem>_LOD0.<ext>" ...),
// one file whose root node holds a child per level ("<name>_LOD0" ...: Unity's importer makes a
// level-of-detail group of them), or one file with MSFT_lod (UnityGLTF, Babylon.js). The
// impostor: "<stem>_impostor_colour.png", "<stem>_impostor_normal_depth.png",
// "<stem>_impostor.json" and the crossed cards' picture "<stem>_cards.png"; with --lod the cards
// are the last level. Every file of a plant lands together or none does.
#pragma once

#include <cstdint>
#include <string>

#include "brevra/mesh/mesh.h"
#include "tools/plant_tool.h"

namespace fogliame {

enum class LodForm { None, Files, Siblings, MsftLod };

// "files", "siblings" or "msft_lod"; false for anything else.
bool ParseLodForm(const std::string& text, LodForm& form);

struct ChainOptions {
  LodForm lod = LodForm::None;
  bool impostor = false;
};

struct ChainWritten {
  std::uintmax_t bytes = 0;
  std::size_t triangles = 0;  // of every level
};

// Writes `plant` (its parts named "bark" and "leaves", pictures attached) to `path` in
// `format` ("glb", "gltf" or "obj") with what `options` ask for; `leaves` and `bark` are the
// decoded pictures (width 0 when missing). False with the reason in `error`.
bool WriteChain(const brevra::Mesh& plant, const std::string& path, const std::string& format,
                const ChainOptions& options, const Picture& leaves, const Picture& bark,
                ChainWritten& written, std::string& error);

}  // namespace fogliame

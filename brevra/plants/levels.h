// Brevra plants: a chain of levels of detail of a grown plant, for engines that show far plants
// with fewer triangles.
//
// Level 0 is the plant as grown. Each further level keeps a share of its triangles:
//   - the bark loses its pieces under two pixels wide where the level first shows (twigs inside
//     the crown, hairs in front of it; on a screen of 1080 rows) and is simplified
//     (meshoptimizer's edge collapse, with every open border locked: a tube's ends and its
//     texture seam, where the seam's vertices are split by their texture coordinates, stay where
//     they are, so the bark's picture does not tear);
//   - each leaf disc becomes a card showing the same picture with fewer triangles (a single
//     triangle, or a quad: see LeafCutout); where the level's budget cannot hold every card,
//     whole cards go, those that add least to the crown's silhouette seen from around and
//     above first, and the survivors are enlarged about their own centre, by at most 1.4, as
//     far as brings the silhouette nearest the full crown's.
// The bark's vertices keep their attributes (normal, texture coordinates, wind data); a card's
// corners keep the leaf's bend and phase and flutter as a leaf's rim does.
//
// The levels come with the screen coverage below which each gives way to the next: the height
// of the plant on the screen over the screen's height (Unity's "screen relative transition
// height"; engines reading glTF's MSFT_lod take them from MSFT_screencoverage).
//
// Limits: the simplifier needs meshoptimizer (0.18 or later); where the library was built
// without it, PlantLevelsAvailable() is false and MakePlantLevels gives level 0 alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "brevra/export.h"
#include "brevra/mesh/mesh.h"

namespace BREVRA_API brevra {

// The leaf picture's cut-out, where the caller has the picture: its alpha, `Width` x `Height`
// values, rows in the order they are uploaded to GL (the first at t = 0), as TGATexture holds
// them. With it the levels judge the leaves by the leaf's own shape, and each leaf card is a
// single triangle when the picture's edges allow (its corners reach past the picture, and the
// part clamps its texture coordinates: MeshPart::ClampTexture); without it, by the leaf disc's
// outline, and each card is a quad.
struct LeafCutout {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Alpha;
};

struct PlantLevel {
  Mesh Plant;
  // Shown while the plant covers at least this share of the screen's height.
  float ScreenCoverage = 0;
  // Share of level 0's triangles this level keeps, as asked and as reached.
  float TargetShare = 1;
  float Share = 1;
};

// The chain for a plant as GrowPlant returns it (parts "bark" and "leaves"; other parts are kept
// as they are): level 0 and three more, keeping at most 50 %, 20 % and 5 % of level 0's
// triangles, shown down to 50 %, 25 %, 10 % and 4 % of the screen's height. The levels are named
// after `Full`'s name with "_LOD0" to "_LOD3" appended ("bush_LOD1").
std::vector<PlantLevel> MakePlantLevels(const Mesh& Full, const LeafCutout& Leaf = {});

// True when this build of the library can simplify (it was built with meshoptimizer).
bool PlantLevelsAvailable();

}  // namespace brevra

// Brevra plants as a library: a plant described by named parameters, presets of them (built in
// and as JSON files), and one call that grows a plant and returns its mesh, with no OpenGL.
//
// A plant is the demo's recipe: a foliage clump of leaf tufts (SetVolumeFogliage), then a
// fractal tree (TreeShapedFractal3D) whose twigs carry the clump, with a bark material on the
// trunk and branches and an alpha-tested leaf material. Every number of that recipe is a field
// of PlantDescription, and the defaults are the demo's: the default description with seed 0
// grows exactly the demo's bush.
//
//   brevra::PlantDescription oak = *brevra::FindPlantPreset("tree");
//   oak.Depth = 3;
//   brevra::Mesh mesh = brevra::GrowPlant(oak, 7);      // seed 7; no GL context needed
//   brevra::MeshWriteGLB("oak.glb", mesh);              // after attaching the pictures
//
// Preset files are JSON objects whose keys are the fields' names below (every key optional,
// the missing ones keep the defaults), plus an optional "name" and "about":
//   {"name": "oak", "sides": 10, "depth": 3, "stretch": [1, 0.2, 1]}
// Unknown keys, values of the wrong type and values outside a field's range are refused with a
// message that names the key.
//
// Limits: one thread (the generators share the process-wide random source, which GrowPlant
// seeds); growing replaces the random source's state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brevra/export.h"
#include "brevra/mesh/mesh.h"

namespace BREVRA_API brevra {

struct PlantDescription {
  // ---- the tree ----
  std::int32_t Sides = 8;  // "sides": sides of every branch, 3 to 64
  std::int32_t Depth = 2;  // "depth": levels of three-way branching, 0 to 5
  float BarkSize = 0.2f;   // "bark_size": size of the bark picture on the wood, 0.01 to 10
  // ---- the foliage clump every twig carries ----
  std::int32_t Tufts = 5;        // "tufts": tufts in a clump, 0 to 50
  float TuftSize = 0.3f;         // "tuft_size": scale of a tuft, 0.01 to 5
  float Volume = 0.75f;          // "volume": thickness of the shell the tufts lie in, 0 to 10
  float Stretch[3] = {1, 0, 1};  // "stretch": per-axis factors of the tufts' places, 0 to 5
  // ---- the tree's shape numbers ----
  float Radius = 0.06f;        // "radius": a segment's radius at its top, 0.001 to 1
  float Height = 1.0f;         // "height": a segment's length, 0.01 to 10
  float BranchScale = 0.7f;    // "branch_scale": from a segment to its children, 0.05 to 1.5
  float LeafSpacing = 0.333f;  // "leaf_spacing": of the leaf pairs along a twig, 0 to 2
  float SecondScale = 0.75f;   // "second_scale": of the second branching, 0 to 2
  double TwistRange = 180.0;   // "twist_range": random twist of a segment, 0 to 360 degrees
  double SpreadRange = 40.0;   // "spread_range": random turn of a child, 0 to 360 degrees
  double TiltBase = 30.0;      // "tilt_base": tilt of a child from its parent, -180 to 180
  double TiltRange = 20.0;     // "tilt_range": random tilt added, 0 to 180 degrees
  // ---- the mesh ----
  float Scale = 5.0f;  // "scale": size in the scene (the demo draws its bush 5x), 0.001 to 1000
};

struct PlantPreset {
  std::string Name;
  std::string About;
  PlantDescription Plant;
};

// The built-in presets, "demo" (the default description) first.
const std::vector<PlantPreset>& PlantPresets();
// The built-in preset called `Name`, or null.
const PlantPreset* FindPlantPreset(std::string_view Name);

// Checks every field against its range. False with a message naming the key ("depth must be a
// whole number from 0 to 5") in `Error`.
bool CheckPlantDescription(const PlantDescription& Plant, std::string& Error);
// Reads a preset file's text: `Out` starts from the default description (or from what it holds
// when `FromOut` is true) and takes every key given. False with `Error` naming the key, and
// `Out` untouched, for a malformed file, an unknown key, a wrong type or a value out of range.
// `Name` and `About` receive "name" and "about" when present.
bool ReadPlantPreset(std::string_view Json, PlantPreset& Out, std::string& Error,
                     bool FromOut = false);
// Writes every field of `Preset` (and its name and about when not empty) as a preset file's
// text: JSON, one key a line, numbers in their shortest exact form, ending with a newline.
std::string WritePlantPreset(const PlantPreset& Preset);

// ---- growing ----
// The texture names the plant's materials bind, as the mesh's parts carry them.
struct PlantTextures {
  std::uint32_t Bark = 0;
  std::uint32_t Leaves = 0;
};

// Seeds the random source with `Seed` and grows `Plant` into display lists of the current GL
// context, as the demo's set-up grows its bush: returns the plant's list (the clump's and the
// tree's helper lists are made before it, the clump's first), whose materials bind the given
// textures. Throws std::out_of_range for a description CheckPlantDescription refuses.
std::uint32_t CompilePlant(const PlantDescription& Plant, std::uint32_t Seed,
                           const PlantTextures& Textures);

// Grows `Plant` from `Seed` without OpenGL (the generators run with the command funnel
// recording only, so no context or GL driver is needed) and returns the triangles its list
// draws, scaled by Plant.Scale at the origin, in two parts: "bark" (culled) and "leaves"
// (alpha-tested at the leaf cut-out's 0.1, two-sided). The parts carry texture names 1 (bark)
// and 2 (leaves), handed out by the recorder; pictures are the caller's to attach. Without wind
// data it equals, byte for byte once written, the mesh MeshAddList gives of CompilePlant's list
// in a context with the demo's culling. Throws std::out_of_range for a description
// CheckPlantDescription refuses.
//
// With `Wind`, every vertex carries wind data (MeshPart::Wind): its bend weight, its branch's
// phase and its leaf flutter weight. The bend weight is the length of the way along the branch
// hierarchy from the trunk's foot to the vertex, over that of the longest way to a tip: 0 at the
// foot, the same on both sides of every joint, 1 at the farthest tips. The phase is a number in
// [0, 1) of each branch segment, taken by its leaves too. The flutter weight is a leaf vertex's
// distance from its leaf's stem (the disc's centre) over the leaf's radius: 0 to 1; 0 on the
// bark. docs/wind.md has the formulas a vertex shader makes motion of.
Mesh GrowPlant(const PlantDescription& Plant, std::uint32_t Seed, bool Wind = true);

}  // namespace brevra

// Brevra plants: an impostor of a plant, for engines that draw far plants as pictures.
//
// The plant is drawn from Grid x Grid directions over the upper hemisphere, each view an
// orthographic picture of ViewSize pixels square framed by the plant's bounding sphere, laid out
// in an atlas by the hemi-octahedral map: the view in column c, row r (rows from the top) looks
// from the direction
//     a = 2 (c + 0.5) / Grid - 1,  b = 2 (r + 0.5) / Grid - 1,
//     x = (a - b) / 2,  z = (a + b) / 2,  y = 1 - |x| - |z|,   d = (x, y, z) / |(x, y, z)|
// towards the sphere's centre (the centre of the atlas looks straight down; its corners look
// along the horizon); and back, for a direction d with y >= 0:
//     p = d / (|dx| + |dy| + |dz|),  a = px + pz,  b = pz - px,
//     c = (a + 1) / 2 * Grid - 0.5,  r = (b + 1) / 2 * Grid - 0.5.
// Each view's camera has its right along (0, 1, 0) x d (along +x for the view straight down) and
// its up along d x right.
//
// Two atlases come out, Grid * ViewSize pixels square, RGBA, the top row first (as a PNG file
// stores it):
//   - colour: the plant's pictures unlit (what an engine lights), alpha 255 where the plant is;
//     the colours of the plant's edge run on into the empty pixels, so filtering and mipmaps do
//     not darken its rim;
//   - normal and depth: the world-space normal as (n + 1) / 2 in RGB, and in alpha the depth
//     from the front of the bounding sphere (0) to its back (255) along the view.
// And for the lowest level of detail, two crossed cards: the front view (looking along -z) and
// the side view (looking along -x) in one picture side by side, and a mesh of two upright quads
// through the sphere's centre carrying them (one part, "cards", double-sided, alpha-tested at
// 0.5, with wind data: bend from 0 at the cards' foot to 1 at their top).
//
// Drawing needs a current OpenGL context (CreateOffscreenGL gives one) whose drawable holds a
// view (one Grid views wide is faster: a row of views is drawn before each read-back), and the
// plant's parts' texture names bound to its pictures in that context, as MeshDraw draws them. The
// GL state is left as it was, but for the viewport and the clear colour and depth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brevra/export.h"
#include "brevra/mesh/mesh.h"

namespace BREVRA_API brevra {

struct ImpostorOptions {
  int Grid = 16;       // views across and down the atlas, 2 to 64
  int ViewSize = 128;  // pixels across a view, 8 to 1024
};

struct ImpostorView {
  int Column = 0, Row = 0;  // the view's cell in the atlas, rows from the top
  float Direction[3] = {};  // from the centre towards the camera, unit length
  float Right[3] = {};      // the picture's right and up in the world
  float Up[3] = {};
};

struct PlantImpostor {
  int Grid = 0, ViewSize = 0;
  float Centre[3] = {};  // the bounding sphere
  float Radius = 0;
  std::vector<ImpostorView> Views;  // row by row from the top, each row from the left
  int AtlasSize = 0;                // Grid * ViewSize
  std::vector<std::uint8_t> Colour;
  std::vector<std::uint8_t> NormalDepth;
  int CardsWidth = 0, CardsHeight = 0;  // 2 * ViewSize x ViewSize
  std::vector<std::uint8_t> CardsColour;
  Mesh Cards;  // its part's ImageName and ImagePng are the caller's to fill
};

// Draws the impostor of `Plant`. False when there is no current context, its drawable is
// smaller than a view, the options are out of range or the plant has no triangles: then
// ImpostorError says why.
bool MakePlantImpostor(const Mesh& Plant, PlantImpostor& Out, const ImpostorOptions& Options = {});
extern std::string ImpostorError;

// The impostor's side file, JSON: the grid, the hemisphere and its mapping, the sphere, the
// pictures' file names and every view's camera.
std::string ImpostorJson(const PlantImpostor& Impostor, const std::string& ColourFile,
                         const std::string& NormalDepthFile, const std::string& CardsFile);

}  // namespace brevra

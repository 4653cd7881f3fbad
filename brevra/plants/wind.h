// Brevra plants: the motion that a grown plant's wind data describes, worked out on the CPU.
//
// GrowPlant gives every vertex three numbers (MeshPart::Wind): the bend weight b (0 at the
// trunk's foot, 1 at the farthest tips), the branch's phase p in [0, 1) and the leaf flutter
// weight f (0 at a leaf's stem, 1 at its rim; 0 on the bark). At time t (seconds) a vertex at
// position P with normal N moves to
//     s  = 0.6 + 0.4 sin(2 pi (0.5 t + p))            the sway: the plant leans downwind and
//                                                      swings, never upwind, once in 2 s
//     P' = P + D S b^2 s + N F f sin(2 pi (2 t + p + f))
// where D is the wind's direction on the ground (unit length, y = 0), S how far the tips lean
// and F how far the leaves' rims flutter (both in the mesh's units), twice a second. b^2 keeps
// the trunk's foot still and the trunk stiff; the phase keeps the branches out of step; the f in
// the flutter's sine makes a leaf's rim move after its middle, so the leaf bends instead of
// sliding. A vertex shader computes the same from the glTF attributes TEXCOORD_1 = (b, p) and
// TEXCOORD_2 = (f, 0): docs/wind.md has shaders for three.js and Godot.
//
// The displacement is a shear: branches grow a little longer as they lean (at S = 5 % of the
// plant's height, about 0.1 % at the tips), which at these amplitudes nobody sees.
#pragma once

#include "brevra/mesh/mesh.h"

namespace brevra {

struct WindSettings {
  float Sway = 0.05f;      // S, in heights of the plant (its mesh's extent along y)
  float Flutter = 0.005f;  // F, in heights of the plant
  float DirectionX = 1;    // D on the ground (x, z); made unit length; (0, 0) means no sway
  float DirectionZ = 0;
};

// Returns `M` moved as the wind moves it at time `Time` (seconds, any value), by the formulas
// above, with S and F the settings' fractions of the mesh's height. Parts without wind data are
// left where they are. Normals are left as they were (the displacement is small). A mesh with
// no vertices comes back as it is.
Mesh MeshInWind(const Mesh& M, float Time, const WindSettings& Wind = {});

}  // namespace brevra

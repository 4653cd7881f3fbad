// Brevra meshes, inside the library: drawing with colours of the caller's (draw.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "brevra/mesh/mesh.h"

namespace brevra::detail {

// As MeshDraw, each vertex coloured by `Colours` (RGBA, four bytes a vertex, one vector a part,
// lighting as the context has it) in place of the pictures' colours: a textured part's picture
// still gives the alpha, so alpha-tested parts are cut out as MeshDraw cuts them. Texture
// combiners (GL 1.3) do it. With `Untextured`, no part is textured or alpha-tested: for a pass
// over a depth buffer another pass has filled, drawn with GL_EQUAL, where only the front
// surfaces that other pass kept are shaded, each pixel once.
void MeshDrawColours(const Mesh& M, const std::vector<std::vector<std::uint8_t>>& Colours,
                     bool Untextured = false);

}  // namespace brevra::detail

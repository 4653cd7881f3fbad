// Brevra mesh capture: per-vertex attributes worked out while a list is replayed.
//
// A replay knows more of a vertex than its place: the lists it is replayed in (outermost first)
// with the modelview matrix each was called with, and the vertex as it was sent, before any
// matrix. A hook given to MeshAddListWithWind turns that into the vertex's three wind values
// (MeshPart::Wind); vertices are told apart by them too. The plants use it (plant.cpp) to give
// every vertex its place in the branch hierarchy.
//
// Internal to the library (not exported).
#pragma once

#include <cstddef>
#include <cstdint>

#include "brevra/mesh/mesh.h"

namespace brevra::detail {

struct ReplayVertex {
  const std::uint32_t* lists;  // the lists being replayed, outermost first
  const MeshMatrix* matrices;  // the modelview matrix each of them was called with
  const std::uint64_t* calls;  // the number of each of those calls in the replay (from 1)
  std::size_t depth;           // how many
  float local[3];              // the vertex as it was sent
};

// Fills the three wind values of a vertex the replay keeps.
using ReplayWind = void (*)(const ReplayVertex& vertex, float wind[3], void* user);

// MeshAddList with the wind values of every vertex from `hook`.
bool MeshAddListWithWind(Mesh& out, std::uint32_t list, const MeshMatrix& matrix, ReplayWind hook,
                         void* user);

}  // namespace brevra::detail

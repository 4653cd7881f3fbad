// Brevra plants, inside the library: the leaves of a grown plant as cards for its levels of
// detail (levels.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "brevra/mesh/mesh.h"
#include "brevra/plants/levels.h"

namespace brevra::detail {

struct LeafCut;
struct LeafCard;
struct LeafViews;

// A plant's leaves (each leaf disc a card), prepared once for every level.
class LeafCards {
 public:
  LeafCards(const MeshPart& Leaves, const LeafCutout& Leaf);
  ~LeafCards();
  LeafCards(const LeafCards&) = delete;
  LeafCards& operator=(const LeafCards&) = delete;

  // The leaves within `Budget` triangles: each card a single triangle where the leaf picture's
  // cut-out allows it (the part then clamps its texture coordinates), a quad otherwise. When
  // not every card fits, the cards that make most of the crown's silhouette, seen from around
  // and above, are kept, and the survivors are enlarged (at most 1.4x) by the factor that
  // brings the thinned crown's silhouette nearest the full one. Every corner keeps its leaf's
  // wind data (bend and phase; it flutters as the rim did).
  MeshPart Thin(std::size_t Budget);

 private:
  LeafCut MakeCut() const;

  const MeshPart& leaves_;
  LeafCutout cutout_;
  bool cut_ = false;
  int base_ = -1;  // the picture's edge a triangle card stands on; -1: quads
  std::vector<std::vector<std::uint32_t>> discs_;
  std::vector<LeafCard> cards_;
  // What each card covers in the views, and the full crown: made when a level first thins.
  std::unique_ptr<LeafViews> frame_;
  std::vector<std::vector<std::uint32_t>> pixels_;
  std::vector<std::uint8_t> full_;
};

}  // namespace brevra::detail

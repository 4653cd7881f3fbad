// Brevra platform layer: movable memory blocks. See gdi.h.
#include "brevra/platform/gdi.h"

#include <algorithm>  // Required for: std::copy_n, std::min
#include <vector>
#include "brevra/platform/gdi_internal.h"
#include "brevra/platform/state.h"

namespace brevra::platform {

using namespace detail::gdi;
using detail::DeviceContext;
using detail::GlobalBlock;
using detail::Kind;
using detail::Palette;
using detail::Region;

// =============================================================================================
// Movable memory
// =============================================================================================
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
  if (Refused(GdiOp::GlobalAlloc, bytes)) return 0;
  auto [h, b] = detail::Make<GlobalBlock>();
  b->bytes.assign(bytes, 0);  // zeroed whether GMEM_ZEROINIT is given or not
  b->flags = flags;
  return h;
}

void* GlobalLock(HGLOBAL block) {
  GlobalBlock* b = detail::Find<GlobalBlock>(block);
  if (b == nullptr || b->bytes.empty()) return nullptr;
  ++b->locks;
  return b->bytes.data();
}

bool GlobalUnlock(HGLOBAL block) {
  GlobalBlock* b = detail::Find<GlobalBlock>(block);
  if (b == nullptr || b->locks == 0) return false;
  return --b->locks > 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags) {
  GlobalBlock* b = detail::Find<GlobalBlock>(block);
  if (b == nullptr) return 0;
  // A locked block moves only when the caller allows it.
  if (b->locks > 0 && (flags & GMEM_MOVEABLE) == 0) return 0;
  if (Refused(GdiOp::GlobalReAlloc, bytes)) return 0;
  // Always a new place, so that a caller keeping the old address is caught.
  std::vector<std::uint8_t> next(bytes, 0);
  std::copy_n(b->bytes.begin(), std::min(bytes, b->bytes.size()), next.begin());
  b->bytes = std::move(next);
  return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (detail::Find<GlobalBlock>(block) == nullptr) return block;
  detail::RemoveObject(block);
  return 0;
}

std::size_t GlobalSize(HGLOBAL block) {
  const GlobalBlock* b = detail::Find<GlobalBlock>(block);
  return b == nullptr ? 0 : b->bytes.size();
}

}  // namespace brevra::platform

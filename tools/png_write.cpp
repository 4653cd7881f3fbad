// PNG files of the project's programs: the pictures EncodePngRGBA (png_encode.cpp) makes, written
// whole or not at all.
#include "tools/png_write.h"

#include <algorithm>
#include <cstdio>

namespace brevra::tools {

bool WritePngRGBA(const std::string& path, const std::uint8_t* rgba, int width, int height,
                  bool bottomUp) {
  if (rgba == nullptr || width <= 0 || height <= 0) return false;
  std::vector<std::uint8_t> topDown;
  const std::uint8_t* rows = rgba;
  if (bottomUp) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    topDown.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::copy_n(rgba + (height - 1 - y) * row, row, topDown.data() + y * row);
    }
    rows = topDown.data();
  }
  const std::vector<std::uint8_t> bytes = EncodePngRGBA(rows, width, height);
  if (bytes.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());  // leave no truncated picture behind
    return false;
  }
  return true;
}

}  // namespace brevra::tools

// PNG writer: stb_image_write (Debian's libstb-dev, header-only), the same on every system, so
// the same pixels give the same bytes on Linux and on Windows. A failing write returns false and
// leaves no file behind.
#include "tools/png_write.h"

#include <cstdio>

#define STB_IMAGE_WRITE_STATIC  // private to this file (other files may have their own copy)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>  // Required for: stbi_write_png_to_func
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace brevra::tools {
namespace {

void AppendToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The PNG bytes of the picture; `bottomUp` reads the rows from the last to the first.
std::vector<std::uint8_t> Encode(const std::uint8_t* rgba, int width, int height, bool bottomUp) {
  std::vector<std::uint8_t> out;
  if (!rgba || width <= 0 || height <= 0) return out;
  const int stride = width * 4;
  const std::uint8_t* first =
      bottomUp ? rgba + static_cast<std::size_t>(height - 1) * stride : rgba;
  if (stbi_write_png_to_func(AppendToVector, &out, width, height, 4, first,
                             bottomUp ? -stride : stride) == 0) {
    out.clear();
  }
  return out;
}

}  // namespace

bool WritePngRGBA(const std::string& path, const std::uint8_t* rgba, int width, int height,
                  bool bottomUp) {
  const std::vector<std::uint8_t> bytes = Encode(rgba, width, height, bottomUp);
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

std::vector<std::uint8_t> EncodePngRGBA(const std::uint8_t* rgba, int width, int height) {
  return Encode(rgba, width, height, false);
}

}  // namespace brevra::tools

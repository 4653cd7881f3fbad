// PNG input and output and the tolerant comparison (see image_compare.h).
#include "tests/demo/image_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC  // private to this file (the benchmarks have their own copy)
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>  // Required for: stbi_load (the same decoder on every system)
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "tools/png_write.h"

namespace brevra::test {

bool ReadPngFile(const std::string& path, Image& image, std::string* error) {
  int width = 0, height = 0, channels = 0;
  // Four channels are requested, so stb converts any PNG to RGBA; `channels` receives the file's
  // own count and is not used.
  stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    if (error) *error = path + ": " + stbi_failure_reason();
    return false;
  }
  image.width = width;
  image.height = height;
  // The decoded buffer is copied, width * height * 4 bytes, so it can be freed at once.
  image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return true;
}

bool WritePngFile(const std::string& path, const Image& image) {
  // An empty image, or one whose buffer does not match its size, is refused before any file is
  // written.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return false;
  }
  return tools::WritePngRGBA(path, image.rgba.data(), image.width, image.height, false);
}

Image FromGLPixels(const std::vector<std::uint8_t>& rgba, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // glReadPixels gives the bottom row first, so output row y comes from input row height - 1 -
    // y; with height 3, row 0 takes row 2.
    std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row), row,
                image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  // Every alpha is set to 255, whatever the framebuffer held.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

bool Crop(const Image& image, int x, int y, int width, int height, Image& part) {
  // The part must lie wholly inside the image: x 90 with width 20 on a 100-wide image is refused.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > image.width ||
      y + height > image.height) {
    return false;
  }
  part.width = width;
  part.height = height;
  part.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    const auto from =
        image.rgba.begin() + (static_cast<std::ptrdiff_t>(y + row) * image.width + x) * 4;
    std::copy_n(from, width * 4, part.rgba.begin() + static_cast<std::ptrdiff_t>(row) * width * 4);
  }
  return true;
}

ImageDiff CompareImages(const Image& actual, const Image& expected, int tolerance) {
  ImageDiff diff;
  diff.sameSize = actual.width == expected.width && actual.height == expected.height &&
                  actual.rgba.size() == expected.rgba.size();
  // On a size mismatch only sameSize is set; no pixel is compared and the picture stays empty.
  if (!diff.sameSize) return diff;
  diff.total = static_cast<std::size_t>(actual.width) * actual.height;
  diff.picture.width = actual.width;
  diff.picture.height = actual.height;
  diff.picture.rgba.resize(actual.rgba.size());
  for (std::size_t p = 0; p < diff.total; ++p) {
    const std::uint8_t* a = &actual.rgba[p * 4];
    const std::uint8_t* e = &expected.rgba[p * 4];
    int delta = 0;
    // The delta is the largest R, G or B difference; alpha is never compared.
    for (int c = 0; c < 3; ++c) delta = std::max(delta, std::abs(int(a[c]) - int(e[c])));
    diff.maxDelta = std::max(diff.maxDelta, delta);
    std::uint8_t* out = &diff.picture.rgba[p * 4];
    if (delta > tolerance) {
      ++diff.differing;
      // Pixels over the tolerance show red, brighter for a larger delta: 10 gives 138, and 127 or
      // more gives 255.
      out[0] = static_cast<std::uint8_t>(std::min(255, 128 + delta));
      out[1] = out[2] = 0;
    } else {
      // The channel sum divided by 12 is a quarter of the mean, so white becomes 63.
      const int grey = (e[0] + e[1] + e[2]) / 12;  // a dim copy of the expected picture
      out[0] = out[1] = out[2] = static_cast<std::uint8_t>(grey);
    }
    out[3] = 255;
  }
  return diff;
}

}  // namespace brevra::test

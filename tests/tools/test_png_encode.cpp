// The tools' PNG encoder, read back by libpng (strict: it checks every CRC and the zlib stream's
// Adler-32): the same pixels for pictures of every kind and shape, and the same bytes every time.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/png_write.h"

namespace brevra::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The RGBA pixels libpng reads from `png`; empty when it refuses the file.
Bytes Decode(const Bytes& png, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

struct Case {
  const char* name;
  int width, height;
  std::uint8_t (*pixel)(int x, int y, int c, std::mt19937& rng);
};

const Case kCases[] = {
    {"one_pixel", 1, 1, [](int, int, int c, std::mt19937&) { return std::uint8_t(40 * c + 7); }},
    {"narrow_column", 1, 300, [](int, int y, int c, std::mt19937&) { return std::uint8_t(y + c); }},
    {"odd_shape", 7, 5,
     [](int x, int y, int c, std::mt19937&) { return std::uint8_t(x * 31 + y * 17 + c); }},
    // Every byte its own: literals only, a stream larger than the input.
    {"noise", 64, 64, [](int, int, int, std::mt19937& rng) { return std::uint8_t(rng()); }},
    // One colour: matches of the longest length, one after another.
    {"flat", 300, 200,
     [](int, int, int c, std::mt19937&) { return std::uint8_t(c == 3 ? 255 : 90); }},
    // A pattern that repeats further back than short distances reach (rows of 2400 bytes).
    {"wide_stripes", 600, 120,
     [](int x, int y, int c, std::mt19937&) {
       return std::uint8_t(((x / 13) * 37 + (y / 40) * 11) ^ c);
     }},
    // Matches as far back as the window allows: the same 32 KiB-wide noise row, twice.
    {"far_repeat", 8192, 2,
     [](int x, int, int c, std::mt19937&) {
       return std::uint8_t((x * 2654435761u >> (c * 7)) & 0xFF);
     }},
    {"alpha_gradient", 256, 256,
     [](int x, int y, int c, std::mt19937&) { return std::uint8_t(c == 3 ? x : (x + y) / 2 + c); }},
};

TEST(PngEncode, LibpngReadsBackEveryPixel) {
  for (const Case& tc : kCases) {
    SCOPED_TRACE(tc.name);
    std::mt19937 rng(7);
    Bytes rgba(static_cast<std::size_t>(tc.width) * tc.height * 4);
    for (int y = 0; y < tc.height; ++y) {
      for (int x = 0; x < tc.width; ++x) {
        for (int c = 0; c < 4; ++c)
          rgba[(static_cast<std::size_t>(y) * tc.width + x) * 4 + c] = tc.pixel(x, y, c, rng);
      }
    }
    const Bytes png = EncodePngRGBA(rgba.data(), tc.width, tc.height);
    ASSERT_GT(png.size(), 8u);
    int width = 0, height = 0;
    const Bytes back = Decode(png, width, height);
    ASSERT_FALSE(back.empty()) << "libpng refused the file";
    EXPECT_EQ(width, tc.width);
    EXPECT_EQ(height, tc.height);
    EXPECT_TRUE(back == rgba) << "the pixels differ";
    EXPECT_EQ(EncodePngRGBA(rgba.data(), tc.width, tc.height), png) << "the same bytes again";
    if (std::string(tc.name) == "flat") {
      EXPECT_LT(png.size(), rgba.size() / 50) << "compressed";
    }
  }
}

// WritePngRGBA: bottom-up rows (as glReadPixels gives them) come out top row first; unusable
// arguments are refused.
TEST(PngEncode, WrittenFilesAndBottomUpRows) {
  const Bytes rgba = {1, 2, 3, 255, 4,  5,  6,  255,   // bottom row
                      7, 8, 9, 255, 10, 11, 12, 255};  // top row
  const std::string path = testing::TempDir() + "/png_encode_bottom_up.png";
  ASSERT_TRUE(WritePngRGBA(path, rgba.data(), 2, 2, true));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Bytes file(4096);
  file.resize(std::fread(file.data(), 1, file.size(), f));
  std::fclose(f);
  int width = 0, height = 0;
  const Bytes back = Decode(file, width, height);
  EXPECT_EQ(back, (Bytes{7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
  EXPECT_TRUE(EncodePngRGBA(nullptr, 2, 2).empty());
  EXPECT_TRUE(EncodePngRGBA(rgba.data(), 0, 2).empty());
  EXPECT_FALSE(
      WritePngRGBA(testing::TempDir() + "/no/such/folder/x.png", rgba.data(), 2, 2, false));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace brevra::tools

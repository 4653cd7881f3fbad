// The image readers without GL: the TGA reader through real files (results, decoded bytes, the one
// message shown, the file closed, nothing left allocated) and on memory buffers, and the BMP
// loader with its bitmap objects and GetBMPDepth.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "brevra/platform/bitmap.h"
#include "brevra/platform/gdi.h"
#include "brevra/platform/headless.h"
#include "brevra/platform/platform.h"
#include "brevra/textures/textures.h"
#include "brevra/textures/tga.h"
#include "tests/support/pipe_file.h"
#include "tests/textures/fixtures.h"

namespace {

namespace platform = brevra::platform;
namespace headless = brevra::platform::headless;
using brevra::test::Append;
using brevra::test::Bmp;
using brevra::test::BmpSpec;
using brevra::test::Bytes;
using brevra::test::Tga;
using brevra::test::TgaHeader;
using brevra::test::WriteFile;

// Each test starts from a fresh headless backend: every message box is answered with IDOK, and the
// log is emptied, so a test sees only the boxes its own calls showed. TearDown shuts the backend
// down again, so no state carries over to the next test.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::Init(platform::Backend::Headless));
    headless::AnswerMessageBoxes(platform::IDOK);
    headless::ClearMessageBoxLog();
  }
  void TearDown() override { platform::Shutdown(); }
};

// =============================================================================================
// TGA reader
// =============================================================================================

// How far a failed load got: which fields of the record it wrote.
enum class Wrote { Nothing, Dimensions, AllButImage };

// One row of the TGA table, used by both the file reader and the memory decoder. `pixels` holds
// the decoded bytes, already swapped into output order. `message` and `caption` are only set on
// failure. `wrote` tells how far a failing load got before it stopped.
struct TgaCase {
  std::string name;
  Bytes file;
  bool ok;
  Bytes pixels;         // the decoded image when ok
  const char* message;  // the one message shown on failure
  const char* caption;
  Wrote wrote = Wrote::Nothing;
};

// A marker written into the record's fields before a load. Any field that still holds it
// afterwards was never written by the reader.
constexpr std::uint32_t kUnset = 0xDEADBEEF;

// Works on a copy of the bytes, changes one of them and returns the copy. `at` throws when `at`
// lies past the end, so a table row with a bad index fails loudly.
Bytes With(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}
// The first `n` bytes. `n` must not exceed the size, because nothing here checks it.
Bytes Prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); }

// Builds every TGA case. `px3` is two 3-byte pixels. The reader swaps the first and third byte of
// each pixel, so the `raw24` row turns 1,2,3,4,5,6 into 3,2,1,6,5,4.
std::vector<TgaCase> TgaCases() {
  const Bytes px3 = {1, 2, 3, 4, 5, 6};
  std::vector<TgaCase> c;
  // A success row expects no message, and expects every field but the image to have been written.
  const auto ok = [&](std::string name, Bytes file, Bytes pixels) {
    c.push_back(
        {name, std::move(file), true, std::move(pixels), nullptr, nullptr, Wrote::AllButImage});
  };
  // A failure row. The caption is "ERROR" unless the row gives one; refused header templates show
  // "Invalid Image".
  const auto fail = [&](std::string name, Bytes file, const char* message, Wrote wrote,
                        const char* caption = "ERROR") {
    c.push_back({name, std::move(file), false, {}, message, caption, wrote});
  };
  // The exact text shown for any header that differs from the two 12-byte templates. It is
  // compared character for character, so it must stay exactly as written.
  const char* kType = "TGA file be type 2 or type 10";

  // ---- decoding ----
  ok("raw24", Tga(2, 2, 1, 24, px3), {3, 2, 1, 6, 5, 4});
  ok("raw32", Tga(2, 1, 1, 32, {1, 2, 3, 4}), {3, 2, 1, 4});
  ok("raw24_two_rows", Tga(2, 1, 2, 24, px3), {3, 2, 1, 6, 5, 4});
  // Packet 0x83 has its high bit set, so it is a run. Its low seven bits plus one give 4 pixels.
  // The one value 0x10,0x20,0x30 is repeated four times, swapped to 0x30,0x20,0x10, and fills the
  // 4×1 image exactly.
  ok("rle_run", Tga(10, 4, 1, 24, {0x83, 0x10, 0x20, 0x30}),
     {0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10});
  // Packet 0x01 is raw: two literal pixels follow it. Packet 0x81 is a run of two copies of 7,8,9.
  // Together they make 2 + 2 = 4 pixels, exactly the width.
  ok("rle_raw_then_run_exact_fill", Tga(10, 4, 1, 24, {0x01, 1, 2, 3, 4, 5, 6, 0x81, 7, 8, 9}),
     {3, 2, 1, 6, 5, 4, 9, 8, 7, 9, 8, 7});
  // A run of four pixels in an image of two rows of two. Packets are read as one stream of pixels,
  // so a packet may cross a row end.
  ok("rle_run_across_rows", Tga(10, 2, 2, 24, {0x83, 1, 2, 3}),
     {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1});
  // A raw packet of two 32-bit pixels crosses rows of width 1. Only bytes 0 and 2 of each pixel
  // are swapped; the alpha byte stays fourth.
  ok("rle_raw_across_rows", Tga(10, 1, 2, 32, {0x01, 1, 2, 3, 4, 5, 6, 7, 8}),
     {3, 2, 1, 4, 7, 6, 5, 8});
  ok("rle32_alpha_stays_fourth", Tga(10, 2, 1, 32, {0x81, 10, 20, 30, 40}),
     {30, 20, 10, 40, 30, 20, 10, 40});
  // Descriptor bit 0x20 does not reorder the rows: the output keeps the order of the file.
  ok("descriptor_top_to_bottom_ignored", Tga(2, 1, 2, 24, px3, 0x20), {3, 2, 1, 6, 5, 4});
  // Attribute bits in the descriptor change nothing in the output either.
  ok("descriptor_attribute_bits_ignored", Tga(2, 1, 1, 32, {1, 2, 3, 4}, 0x08), {3, 2, 1, 4});
  {
    // A valid image followed by 495 filler bytes, 8 zeros and a signature. The reader stops once
    // width × height pixels are done, so none of these trailing bytes are read.
    Bytes f = Tga(2, 2, 1, 24, px3);
    Append(f, Bytes(495, 0xAB));  // an extension area
    Append(f, {0, 0, 0, 0, 0, 0, 0, 0});
    const char sig[] = "TRUEVISION-XFILE.";
    // `sizeof sig` counts the terminating NUL, so it is appended too.
    f.insert(f.end(), sig, sig + sizeof sig);
    ok("bytes_after_data_ignored", f, {3, 2, 1, 6, 5, 4});
    // Run 0x81 already gives both pixels of the 2×1 image. The 0x85 packet that follows is never
    // reached.
    Bytes r = Tga(10, 2, 1, 24, {0x81, 1, 2, 3});
    Append(r, {0x85, 9, 9, 9});  // a further packet is never read
    ok("rle_bytes_after_last_packet_ignored", r, {3, 2, 1, 3, 2, 1});
  }

  // ---- type 10 failures ----
  fail("rle_too_many_pixels_run", Tga(10, 2, 2, 24, {0x84, 1, 2, 3}), "Too many pixels read",
       Wrote::AllButImage);
  // A raw packet of two pixels for a 1×1 image. After the first pixel fills the image, the second
  // pixel is read and the count is then found too high.
  fail("rle_too_many_pixels_raw", Tga(10, 1, 1, 24, {0x01, 1, 2, 3, 4, 5, 6}),
       "Too many pixels read", Wrote::AllButImage);
  // The same two-pixel packet, but the second pixel has only one byte. The short read is reported,
  // not the pixel count, so each pixel's read comes before its count check.
  fail("rle_raw_overflow_pixel_short", Tga(10, 1, 1, 24, {0x01, 1, 2, 3, 4}),
       "Could not read image data", Wrote::AllButImage);
  // A run of 3 leaves one pixel of the 2×2 image still to fill. Reading the next packet header
  // then hits the end of the file.
  fail("rle_ends_early", Tga(10, 2, 2, 24, {0x82, 1, 2, 3}), "Could not read RLE header",
       Wrote::AllButImage);
  // No packet at all after the header, so the very first packet header cannot be read.
  fail("rle_no_packet", Tga(10, 1, 1, 24, {}), "Could not read RLE header", Wrote::AllButImage);
  // At 32 bits the raw packet needs 8 bytes, but only 6 follow. The second pixel comes up 2 bytes
  // short.
  fail("rle_raw_pixel_short", Tga(10, 2, 1, 32, {0x01, 1, 2, 3, 4, 5, 6}),
       "Could not read image data", Wrote::AllButImage);
  // A run needs a 3-byte value and only 2 follow. A run's value has its own message, different
  // from a raw pixel's.
  fail("rle_run_value_short", Tga(10, 4, 1, 24, {0x83, 1, 2}), "Could not read from file",
       Wrote::AllButImage);

  // ---- type 2 failures ----
  fail("raw_data_short", Tga(2, 2, 2, 24, Bytes(11, 7)), "Could not read image data",
       Wrote::AllButImage);
  // A 2×2 image at 32 bits needs 16 bytes of data, and there are none.
  fail("raw_no_data", Tga(2, 2, 2, 32, {}), "Could not read image data", Wrote::AllButImage);

  // ---- refused headers ----
  const Bytes good = Tga(2, 2, 1, 24, px3);
  // A single byte differing from the uncompressed template anywhere in the first 12 bytes is
  // refused. This happens before any field of the record is written, so the row expects Nothing.
  fail("image_id_length_1", With(good, 0, 1), kType, Wrote::Nothing, "Invalid Image");
  fail("colour_map_type_1", With(good, 1, 1), kType, Wrote::Nothing, "Invalid Image");
  fail("colour_map_spec_nonzero", With(good, 5, 1), kType, Wrote::Nothing, "Invalid Image");
  fail("x_origin_nonzero", With(good, 8, 1), kType, Wrote::Nothing, "Invalid Image");
  fail("y_origin_nonzero", With(good, 11, 1), kType, Wrote::Nothing, "Invalid Image");
  // Every image type other than 2 and 10 fails the same template comparison.
  for (int type : {0, 1, 3, 9, 11}) {
    fail("image_type_" + std::to_string(type), With(good, 2, static_cast<std::uint8_t>(type)),
         kType, Wrote::Nothing, "Invalid Image");
  }
  // Only depths 24 and 32 pass. Width, height and depth are written to the record before the depth
  // is judged, so the row expects Dimensions.
  fail("depth_16", Tga(2, 2, 1, 16, {1, 2, 3, 4}), "Invalid texture information",
       Wrote::Dimensions);
  fail("depth_8", Tga(2, 2, 1, 8, {1, 2}), "Invalid texture information", Wrote::Dimensions);
  fail("rle_depth_16", Tga(10, 2, 1, 16, {0x81, 1, 2}), "Invalid texture information",
       Wrote::Dimensions);
  // A zero width is refused by the same check as a bad depth.
  fail("width_0", Tga(2, 0, 1, 24, px3), "Invalid texture information", Wrote::Dimensions);
  // A zero height is refused on the compressed path just as on the uncompressed one.
  fail("height_0", Tga(10, 1, 0, 32, {0x80, 1, 2, 3, 4}), "Invalid texture information",
       Wrote::Dimensions);
  // A pixel block over 32 bits is refused before anything is allocated.
  fail("oversize_65535_square_32", TgaHeader(2, 65535, 65535, 32), "Invalid texture information",
       Wrote::Dimensions);
  // 65535 × 65535 is 4,294,836,225 pixels. At 3 bytes each that is 12,884,508,675 bytes, above
  // 2^32 − 1 even at 24 bits, so the size is refused outright.
  fail("oversize_65535_square_24_rle", TgaHeader(10, 65535, 65535, 24),
       "Invalid texture information", Wrote::Dimensions);
  // Under 32 bits but far more than the file holds: the read's own failure, nothing allocated.
  fail("huge_raw_short_file", TgaHeader(2, 37837, 37837, 24), "Could not read image data",
       Wrote::AllButImage);
  // 32768 × 32767 × 4 = 4,294,836,224 bytes, just under 2^32. The 0xFF run gives 128 pixels. The
  // 0x7F raw packet then has only one byte for its first pixel, so the load ends with the read
  // failure.
  fail("huge_rle_short_file", Tga(10, 32768, 32767, 32, {0xFF, 1, 2, 3, 4, 0x7F, 1}),
       "Could not read image data", Wrote::AllButImage);

  // ---- short files ----
  fail("empty_file", {}, "Could not read file header", Wrote::Nothing);
  // Eleven bytes cannot fill the 12-byte header read.
  fail("file_of_11_bytes", Prefix(good, 11), "Could not read file header", Wrote::Nothing);
  // From 12 up to 17 bytes, the header read succeeds but the 6-byte block at bytes 12 to 17 is
  // incomplete.
  for (int n : {12, 13, 15, 17}) {
    fail("file_of_" + std::to_string(n) + "_bytes", Prefix(good, n), "Could not read info header",
         Wrote::Nothing);
  }
  // The compressed type takes the same path: 14 bytes pass the header and cut the block that
  // follows.
  fail("rle_file_of_14_bytes", Prefix(Tga(10, 1, 1, 24, {}), 14), "Could not read info header",
       Wrote::Nothing);
  return c;
}

// Combines the headless setup with one TgaCase per test instance.
class TgaFileTable : public HeadlessTest, public ::testing::WithParamInterface<TgaCase> {};

// Writes the case to a file and counts the open descriptors before the load. The same count after
// the load shows that the file was closed.
TEST_P(TgaFileTable, LoadTGAGivesResultBytesAndOneMessage) {
  const TgaCase& tc = GetParam();
  const std::string path = WriteFile(tc.name + ".tga", tc.file);
  const std::size_t filesBefore = brevra::test::OpenFileCount();

  brevra::TGATexture t;
  // Marks every field with kUnset, so that the checks below can tell which fields the reader
  // wrote.
  t.Width = t.Height = t.Bpp = t.Typ = t.TexID = kUnset;
  const bool result = brevra::LoadTGA(t, path);

  EXPECT_EQ(result, tc.ok);
  // `FTGA` is the reader's shared file pointer. It must be reset to null on every path, on success
  // and on each failure alike.
  EXPECT_EQ(brevra::FTGA, nullptr) << "the file is closed before LoadTGA returns";
  EXPECT_EQ(brevra::test::OpenFileCount(), filesBefore);
  EXPECT_EQ(t.TexID, kUnset) << "TexID is never touched";
  const auto& log = headless::MessageBoxLog();
  if (tc.ok) {
    EXPECT_TRUE(log.empty());
    ASSERT_NE(t.ImageData, nullptr);
    EXPECT_EQ(Bytes(t.ImageData, t.ImageData + tc.pixels.size()), tc.pixels);
    // The header is little-endian. For `raw24`, byte 16 is 24, bytes 12 and 13 are 2 and 0, so the
    // width is 2 + 256 × 0 = 2.
    const std::uint32_t depth = tc.file[16];
    EXPECT_EQ(t.Bpp, depth);
    EXPECT_EQ(t.Width, tc.file[12] + 256u * tc.file[13]);
    EXPECT_EQ(t.Height, tc.file[14] + 256u * tc.file[15]);
    // Checks the table itself: a success row's pixels must fill the image. For `rle_run`, 4 × 1 ×
    // 24 / 8 = 12 bytes.
    EXPECT_EQ(tc.pixels.size(), std::size_t{t.Width} * t.Height * depth / 8);
    // The type code depends only on the depth: one value for 24 bits, the other for 32.
    EXPECT_EQ(t.Typ, depth == 24 ? 0x1907u : 0x1908u);
    // The module-level TGA record keeps the image size and the bytes per pixel of the last
    // successful load.
    EXPECT_EQ(brevra::TGA.ImageSize, tc.pixels.size());
    EXPECT_EQ(brevra::TGA.BytesPerPixel, depth / 8);
    brevra::FreeTGAImage(t);
  } else {
    // A failed load must have shown exactly one box, with no owner and OK as its only button.
    ASSERT_EQ(log.size(), 1u) << "exactly one message per failed load";
    EXPECT_EQ(log[0].text, tc.message);
    EXPECT_EQ(log[0].caption, tc.caption);
    EXPECT_EQ(log[0].owner, 0u);
    EXPECT_EQ(log[0].type, platform::MB_OK);
    EXPECT_EQ(t.ImageData, nullptr) << "no block stays allocated";
    // Checks just the fields the row says were written by the time the load failed.
    switch (tc.wrote) {
      case Wrote::Nothing:
        EXPECT_EQ(t.Width, kUnset);
        EXPECT_EQ(t.Bpp, kUnset);
        EXPECT_EQ(t.Typ, kUnset);
        break;
      case Wrote::Dimensions:
        EXPECT_EQ(t.Width, tc.file[12] + 256u * tc.file[13]);
        EXPECT_EQ(t.Height, tc.file[14] + 256u * tc.file[15]);
        EXPECT_EQ(t.Bpp, tc.file[16]);
        EXPECT_EQ(t.Typ, kUnset);
        break;
      case Wrote::AllButImage:
        EXPECT_EQ(t.Bpp, tc.file[16]);
        EXPECT_EQ(t.Typ, tc.file[16] == 24 ? 0x1907u : 0x1908u);
        break;
    }
  }
  // The module state keeps what was read.
  if (tc.file.size() >= 12) {
    EXPECT_EQ(Bytes(brevra::TGAHeader.Header.begin(), brevra::TGAHeader.Header.end()),
              Bytes(tc.file.begin(), tc.file.begin() + 12));
  }
  // The 6-byte block and the module copies of width, height and depth are only filled once the
  // reader got past the template comparison.
  if (tc.file.size() >= 18 && tc.wrote != Wrote::Nothing) {
    EXPECT_EQ(Bytes(brevra::TGA.Header.begin(), brevra::TGA.Header.end()),
              Bytes(tc.file.begin() + 12, tc.file.begin() + 18));
    EXPECT_EQ(brevra::TGA.Width, t.Width);
    // `Heigh` is the member's own spelling.
    EXPECT_EQ(brevra::TGA.Heigh, t.Height);
    EXPECT_EQ(brevra::TGA.Bpp, t.Bpp);
  }
}

// Runs the same table through the buffer decoder. A status stands in for the message box:
// TgaStatusMessage maps it to the same text and caption the file reader shows.
TEST_P(TgaFileTable, MemoryDecoderAgreesWithTheFileReader) {
  const TgaCase& tc = GetParam();
  brevra::TGATexture t;
  const brevra::TgaStatus s = brevra::DecodeTGA(tc.file.data(), tc.file.size(), t);
  EXPECT_EQ(s == brevra::TgaStatus::Ok, tc.ok);
  if (tc.ok) {
    ASSERT_NE(t.ImageData, nullptr);
    EXPECT_EQ(Bytes(t.ImageData, t.ImageData + tc.pixels.size()), tc.pixels);
    brevra::FreeTGAImage(t);
  } else {
    const brevra::TgaMessage m = brevra::TgaStatusMessage(s);
    EXPECT_STREQ(m.text, tc.message);
    EXPECT_STREQ(m.caption, tc.caption);
    EXPECT_EQ(t.ImageData, nullptr);
  }
  // The decoder only returns a status. The box log stays empty.
  EXPECT_TRUE(headless::MessageBoxLog().empty()) << "the core shows nothing";
}

// Test names come from the case names. They must be unique and made of letters, digits and
// underscores, and every row here keeps to that.
INSTANTIATE_TEST_SUITE_P(Tga, TgaFileTable, ::testing::ValuesIn(TgaCases()),
                         [](const auto& info) { return info.param.name; });

// A path that does not exist and a path that names a directory both fail at the open, with the
// same single message.
TEST_F(HeadlessTest, TgaMissingFileOrDirectoryCannotBeOpened) {
  for (const std::string& path : {brevra::test::MissingFile(), brevra::test::TempDir().string()}) {
    headless::ClearMessageBoxLog();
    brevra::TGATexture t;
    EXPECT_FALSE(brevra::LoadTGA(t, path));
    ASSERT_EQ(headless::MessageBoxLog().size(), 1u);
    EXPECT_EQ(headless::MessageBoxLog()[0].text, "Could not open texture file");
    EXPECT_EQ(headless::MessageBoxLog()[0].caption, "ERROR");
    EXPECT_EQ(brevra::FTGA, nullptr);
  }
}

// The templates against which the first 12 bytes of a file are compared: all zero except the image
// type at index 2.
TEST_F(HeadlessTest, TgaTemplatesAreTheTwelveByteHeaders) {
  const Bytes u = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes c = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(brevra::UTGACompare.Header.begin(), brevra::UTGACompare.Header.end()), u);
  EXPECT_EQ(Bytes(brevra::CTGACompare.Header.begin(), brevra::CTGACompare.Header.end()), c);
}

// Larger images read through the block buffer: packets that straddle the 64 KiB refills, mixed
// run lengths, both depths; the file reader and the memory decoder give the same bytes as a
// straightforward reference decoder.
TEST_F(HeadlessTest, TgaLargeRleImagesMatchAReferenceDecoding) {
  // The same check at 24 and at 32 bits. 301 × 257 = 77,357 pixels make 232,071 output bytes at 3
  // bytes each, spread over several refills of the read buffer.
  for (int bytes : {3, 4}) {
    const std::uint32_t w = 301, h = 257;
    Bytes data, expect;
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator that returns 15 bits per call. The packet
    // sequence is therefore the same on every run.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    std::uint64_t left = std::uint64_t{w} * h;
    while (left > 0) {
      // Each packet holds 1 to 128 pixels, cut down to the pixels still left, so the last packet
      // ends exactly on the image's end.
      const unsigned n = static_cast<unsigned>(std::min<std::uint64_t>(1 + next() % 128, left));
      std::uint8_t px[4];
      // An even draw makes a run: header 0x80 + n − 1 and one pixel value. An odd draw makes a raw
      // packet: header n − 1 and n literal pixels.
      if (next() % 2 == 0) {
        data.push_back(static_cast<std::uint8_t>(0x80 + n - 1));
        for (int k = 0; k < bytes; ++k) px[k] = static_cast<std::uint8_t>(next());
        Append(data, Bytes(px, px + bytes));
        for (unsigned i = 0; i < n; ++i) {
          // The expected output swaps bytes 0 and 2 of each pixel, as the reader does. The alpha
          // byte is appended unchanged.
          Append(expect, {px[2], px[1], px[0]});
          if (bytes == 4) expect.push_back(px[3]);
        }
      } else {
        data.push_back(static_cast<std::uint8_t>(n - 1));
        for (unsigned i = 0; i < n; ++i) {
          for (int k = 0; k < bytes; ++k) px[k] = static_cast<std::uint8_t>(next());
          Append(data, Bytes(px, px + bytes));
          Append(expect, {px[2], px[1], px[0]});
          if (bytes == 4) expect.push_back(px[3]);
        }
      }
      left -= n;
    }
    const Bytes file = Tga(10, w, h, static_cast<std::uint8_t>(bytes * 8), data);
    brevra::TGATexture t;
    ASSERT_TRUE(brevra::LoadTGA(t, WriteFile("large.tga", file)));
    // Compares exactly the expected byte count, w × h × bytes.
    EXPECT_TRUE(std::memcmp(t.ImageData, expect.data(), expect.size()) == 0);
    brevra::FreeTGAImage(t);
    ASSERT_EQ(brevra::DecodeTGA(file.data(), file.size(), t), brevra::TgaStatus::Ok);
    EXPECT_TRUE(std::memcmp(t.ImageData, expect.data(), expect.size()) == 0);
    brevra::FreeTGAImage(t);
  }
  EXPECT_TRUE(headless::MessageBoxLog().empty());
}

// Every prefix of a valid file fails cleanly with one message, and never decodes.
TEST_F(HeadlessTest, TgaEveryTruncationFailsWithOneMessage) {
  // The compressed file is a raw packet of 3 pixels (0x02) plus a run of 3 (0x82), filling the 3 ×
  // 2 image. Both files are complete, so every shorter prefix must fail.
  const Bytes files[] = {
      Tga(2, 3, 2, 24, Bytes(18, 9)),
      Tga(10, 3, 2, 32, {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x82, 1, 2, 3, 4})};
  for (const Bytes& full : files) {
    // Every strict prefix, from zero bytes up to one byte short of the whole file.
    for (std::size_t n = 0; n < full.size(); ++n) {
      headless::ClearMessageBoxLog();
      brevra::TGATexture t;
      // The same file name is rewritten each time. WriteFile truncates the file first, so no
      // longer content is left behind.
      EXPECT_FALSE(brevra::LoadTGA(t, WriteFile("cut.tga", Bytes(full.begin(), full.begin() + n))))
          << n;
      EXPECT_EQ(headless::MessageBoxLog().size(), 1u) << n;
      EXPECT_EQ(t.ImageData, nullptr);
    }
    brevra::TGATexture t;
    // The whole file must load, which shows that the failures above come from the cut alone.
    ASSERT_TRUE(brevra::LoadTGA(t, WriteFile("whole.tga", full)));
    brevra::FreeTGAImage(t);
  }
}

// The file reader on a regular file and on a pipe (no size known in advance, no seeking): for
// whole, short and large files of both types, the same verdict, pixels and message as the memory
// decoder, and the file closed. The large uncompressed block (over the 64 KiB read buffer) is
// read straight into place.
TEST_F(HeadlessTest, TgaFromARegularFileOrAPipeReadsLikeTheMemoryDecoder) {
  // 200 × 150 × 3 = 90,000 bytes, more than the 65,536-byte buffer. The byte pattern changes from
  // byte to byte, so a byte read into the wrong place shows up in the comparison.
  Bytes large;
  for (std::size_t i = 0; i < 200 * 150 * 3; ++i)
    large.push_back(static_cast<std::uint8_t>(i % 251));
  // A run of 3 copies of 1,2,3,4 plus a raw packet of two pixels: 5 pixels in all, the whole 5×1
  // image.
  const Bytes rle = {0x82, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    const char* name;
    Bytes file;
  };
  // "short packet" drops the last two bytes, so the second raw pixel is cut. "header only" has no
  // data at all.
  const Case cases[] = {
      {"type 2, whole", Tga(2, 3, 2, 24, Bytes(18, 9))},
      {"type 2, 200 x 150, larger than the read buffer", Tga(2, 200, 150, 24, large)},
      {"type 2, short", Tga(2, 3, 2, 24, Bytes(17, 9))},
      {"type 10, whole", Tga(10, 5, 1, 32, rle)},
      {"type 10, short packet", Tga(10, 5, 1, 32, Bytes(rle.begin(), rle.end() - 2))},
      {"type 10, no packets", Tga(10, 5, 1, 32, {})},
      {"header only", TgaHeader(2, 3, 2, 24)},
  };
  for (const Case& c : cases) {
    brevra::TGATexture want;
    // The buffer decoder's verdict and bytes are the reference that both readings must match.
    const brevra::TgaStatus status = brevra::DecodeTGA(c.file.data(), c.file.size(), want);
    // Only used when the decode succeeded. For the large case it is 200 × 150 × 3 = 90,000 bytes.
    const std::size_t bytes = std::size_t{want.Width} * want.Height * (want.Bpp / 8);
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pipe ? ", from a pipe" : ", from a file"));
      headless::ClearMessageBoxLog();
      brevra::TGATexture got;
      bool ok = false;
      if (pipe) {
        // The pipe lives only for this load. Its destructor drains whatever the reader left unread
        // and joins the writer thread, so a reader that stopped early does not leave the thread
        // blocked.
        const brevra::test::PipeFile fifo((brevra::test::TempDir() / "pipe.tga").string(), c.file);
        ok = brevra::LoadTGA(got, fifo.path());
      } else {
        ok = brevra::LoadTGA(got, WriteFile("file.tga", c.file));
      }
      EXPECT_EQ(brevra::FTGA, nullptr);
      ASSERT_EQ(ok, status == brevra::TgaStatus::Ok);
      if (ok) {
        EXPECT_TRUE(headless::MessageBoxLog().empty());
        EXPECT_TRUE(std::memcmp(got.ImageData, want.ImageData, bytes) == 0);
        brevra::FreeTGAImage(got);
      } else {
        ASSERT_EQ(headless::MessageBoxLog().size(), 1u);
        // The file reader's single box carries the text the decoder's status maps to.
        EXPECT_EQ(headless::MessageBoxLog()[0].text, brevra::TgaStatusMessage(status).text);
        EXPECT_EQ(got.ImageData, nullptr);
      }
    }
    // `want` was allocated by the decoder only on success. It is freed once both readings are
    // compared.
    brevra::FreeTGAImage(want);
  }
}

// The body readers called on their own read from wherever FTGA stands: with no file open they
// fail at the information block, and a device that reads as zeros (no regular file, so no size
// known) gives a zero-sized picture. Windows has no such device: there the device is NUL, which
// reads as nothing at all, and the readers fail at the information block as without a file.
#ifdef _WIN32
constexpr const char* kDevice = "NUL";
// The readers fail at the information block, as they do with no file.
constexpr const char* kDeviceMessage = "Could not read info header";
#else
constexpr const char* kDevice = "/dev/zero";
// Zeros read as a header with width 0, which is refused as invalid texture information.
constexpr const char* kDeviceMessage = "Invalid texture information";
#endif
// Calls the body readers directly, with `FTGA` set by the test instead of by LoadTGA.
TEST_F(HeadlessTest, TgaBodyReadersWithoutAFileOrOnADevice) {
  using Reader = bool (*)(brevra::TGATexture&);
  // Both readers go through the same loop by function pointer.
  for (const Reader read :
       {Reader{&brevra::LoadUncompressedTGA}, Reader{&brevra::LoadCompressedTGA}}) {
    for (const char* device : {static_cast<const char*>(nullptr), kDevice}) {
      SCOPED_TRACE(device != nullptr ? device : "no file");
      headless::ClearMessageBoxLog();
      // Null gives the no-file case. Otherwise the device is opened for binary reading.
      brevra::FTGA = device != nullptr ? std::fopen(device, "rb") : nullptr;
      brevra::TGATexture t;
      EXPECT_FALSE(read(t));
      ASSERT_EQ(headless::MessageBoxLog().size(), 1u);
      EXPECT_EQ(headless::MessageBoxLog()[0].text,
                device != nullptr ? kDeviceMessage : "Could not read info header");
      EXPECT_EQ(t.ImageData, nullptr);
      // Closes the device and resets `FTGA`, so later tests start with no file set.
      if (brevra::FTGA != nullptr) std::fclose(brevra::FTGA);
      brevra::FTGA = nullptr;
    }
  }
}

// =============================================================================================
// BMP loading
// =============================================================================================

Bytes Rows(std::size_t count, std::size_t stride, std::uint8_t start = 1) {
  // Bytes numbered from `start` up, wrapping at 256. `Rows(2, 12)` gives 1 to 24: two padded rows
  // of 12.
  Bytes b(count * stride);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(start + i);
  return b;
}

// One BMP case. `depth` is what GetBMPDepth must return, `loads` whether both the file loader and
// the decoder accept the file. The geometry fields are only checked when it loads, and `bits` is
// −1 unless the bitmap's depth differs from `depth`.
struct BmpCase {
  const char* name;
  Bytes file;
  std::int32_t depth;  // GetBMPDepth
  bool loads;          // LoadImage gives a bitmap
  std::int32_t width = 0, height = 0, stride = 0;
  bool topDown = false;
  std::size_t colors = 0;
  std::int32_t bits = -1;  // the bitmap's bits per pixel where GetBMPDepth says otherwise
};

// Each success row gives width, height, stride (bytes per row, rounded up to a multiple of 4),
// top-down flag and colour count.
std::vector<BmpCase> BmpCases() {
  std::vector<BmpCase> c;
  // A 40-byte-header spec with only its geometry and pixels set.
  auto layout = [](std::int32_t w, std::int32_t h, std::uint16_t bpp, Bytes px) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bpp = bpp;
    s.pixels = std::move(px);
    return s;
  };
  // Three pixels at 3 bytes are 9 bytes, padded to a stride of 12.
  c.push_back({"bpp24_3x2", Bmp(layout(3, 2, 24, Rows(2, 12))), 24, true, 3, 2, 12});
  c.push_back({"bpp24_4x4", Bmp(layout(4, 4, 24, Rows(4, 12))), 24, true, 4, 4, 12});
  c.push_back({"bpp32_2x2", Bmp(layout(2, 2, 32, Rows(2, 8))), 32, true, 2, 2, 8});
  // A negative height stores the rows top-down. The bitmap still reports a height of 2, with its
  // top-down flag set.
  c.push_back({"top_down_24", Bmp(layout(3, -2, 24, Rows(2, 12))), 24, true, 3, 2, 12, true});
  {
    // Five one-byte indices padded to 8. Taking each index modulo 16 keeps it inside the 16-entry
    // grey table.
    BmpSpec s = layout(5, 2, 8, Rows(2, 8, 0));
    for (auto& b : s.pixels) b %= 16;
    for (std::uint32_t i = 0; i < 16; ++i) s.colors.push_back(i * 0x111111u);
    s.clrUsed = 16;
    c.push_back({"bpp8_16_colours", Bmp(s), 8, true, 5, 2, 8, false, 16});
  }
  {
    // Nine pixels at 1 bit are 2 bytes, padded to 4.
    BmpSpec s = layout(9, 1, 1, Rows(1, 4, 0));
    s.colors = {0x000000, 0xFFFFFF};
    c.push_back({"bpp1", Bmp(s), 1, true, 9, 1, 4, false, 2});
    // Three pixels at 4 bits are 2 bytes, padded to 4. `clrUsed` is 0 here, and the table holds
    // all 16 entries.
    BmpSpec f = layout(3, 2, 4, Rows(2, 4, 0));
    f.colors.assign(16, 0x123456);
    c.push_back({"bpp4", Bmp(f), 4, true, 3, 2, 4, false, 16});
  }
  {
    // Three pixels at 16 bits are 6 bytes, padded to 8. Compression 0 means plain 16-bit pixels.
    BmpSpec s = layout(3, 1, 16, Rows(1, 8));
    c.push_back({"bpp16_555", Bmp(s), 16, true, 3, 1, 8});
    s.compression = platform::BI_BITFIELDS;
    // With a 40-byte header the three masks follow the header as their own 12 bytes.
    s.masks = {0xF800, 0x07E0, 0x001F};
    c.push_back({"bpp16_565_bitfields", Bmp(s), 16, true, 3, 1, 8});
  }
  {
    BmpSpec s = layout(2, 1, 32, Rows(1, 8));
    s.compression = platform::BI_BITFIELDS;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
    c.push_back({"bpp32_bitfields", Bmp(s), 32, true, 2, 1, 8});
    // Bmp pads the masks to 108 − 40 = 68 bytes and puts them inside the header, so no separate
    // mask block follows.
    s.headerSize = 108;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    c.push_back({"v4_header", Bmp(s), 32, true, 2, 1, 8});
    s.headerSize = 124;
    c.push_back({"v5_header", Bmp(s), 32, true, 2, 1, 8});
  }
  {
    // 3,7 is a run of three 7s, 0,0 ends the line, 4,9 is a run of four 9s and 0,1 ends the
    // bitmap. The decoded rows are 4 bytes wide.
    BmpSpec s = layout(4, 2, 8, {3, 7, 0, 0, 4, 9, 0, 1});  // run, end of line, run, end
    s.compression = platform::BI_RLE8;
    s.colors.assign(256, 0);
    c.push_back({"rle8", Bmp(s), 8, true, 4, 2, 4, false, 256});
  }
  {
    // The old 12-byte core header: the loader reads it as the desktop system does (3-byte
    // colour entries, 2^bits of them), while GetBMPDepth keeps saying 0 for it.
    BmpSpec core = layout(3, 2, 24, Rows(2, 12));
    // With a 12-byte header GetBMPDepth answers 0, so `bits` carries the depth the bitmap really
    // has.
    core.headerSize = 12;
    c.push_back({"core_header_24", Bmp(core), 0, true, 3, 2, 12, false, 0, 24});
    BmpSpec c8 = layout(5, 2, 8, Rows(2, 8, 0));
    c8.headerSize = 12;
    for (std::uint32_t i = 0; i < 256; ++i) c8.colors.push_back(i * 0x010101u);
    c.push_back({"core_header_8", Bmp(c8), 0, true, 5, 2, 8, false, 256, 8});
    BmpSpec c4 = layout(3, 1, 4, Rows(1, 4, 0));
    c4.headerSize = 12;
    c4.colors.assign(16, 0x123456);
    c.push_back({"core_header_4", Bmp(c4), 0, true, 3, 1, 4, false, 16, 4});
    BmpSpec c1 = layout(9, 1, 1, Rows(1, 4, 0));
    c1.headerSize = 12;
    c1.colors = {0x000000, 0xFFFFFF};
    c.push_back({"core_header_1", Bmp(c1), 0, true, 9, 1, 4, false, 2, 1});
    // A table cut short by the pixel offset keeps the entries before it.
    BmpSpec cut = c8;
    // Only 16 entries of 3 bytes lie before the pixel offset, so the loaded table has 16 colours.
    cut.colors.resize(16);
    c.push_back({"core_header_8_short_table", Bmp(cut), 0, true, 5, 2, 8, false, 16, 8});
    BmpSpec deep = layout(1, 1, 32, Rows(1, 4));
    deep.headerSize = 12;
    // 32 bits with the core header is refused.
    c.push_back({"core_header_32_refused", Bmp(deep), 0, false});
    BmpSpec noTable = c8;
    // Offset 20 falls inside the 14 + 12 = 26 bytes of headers.
    noTable.offBits = 20;  // inside the header
    c.push_back({"core_header_offset_in_header", Bmp(noTable), 0, false});
    Bytes cutPixels = Bmp(core);
    // One pixel byte short of the size the headers call for.
    cutPixels.pop_back();
    c.push_back({"core_header_truncated_pixels", cutPixels, 0, false});
    // 20 bytes stop in the middle of the core header.
    Bytes headerOnly(cutPixels.begin(), cutPixels.begin() + 20);
    c.push_back({"core_header_truncated_header", headerOnly, 0, false});
  }
  {
    Bytes f = Bmp(layout(2, 2, 24, Rows(2, 8)));
    f[0] = 'X';
    c.push_back({"not_bm", f, 0, false});
    // 30 bytes cover the 14-byte file header and 16 bytes of the info header. The 'B' is put back,
    // so only the length is at fault.
    Bytes shortFile(f.begin(), f.begin() + 30);
    shortFile[0] = 'B';
    c.push_back({"short_file_30_bytes", shortFile, 0, false});
    c.push_back(
        {"short_file_14_bytes", Bytes(shortFile.begin(), shortFile.begin() + 14), 0, false});
    c.push_back({"empty_file", {}, 0, false});
    Bytes cut = Bmp(layout(2, 2, 24, Rows(2, 8)));
    cut.resize(cut.size() - 1);
    // The headers are whole, so the depth is still 24, but the load fails on the missing byte.
    c.push_back({"truncated_pixels", cut, 24, false});
  }
  {
    BmpSpec s = layout(2, 2, 24, Rows(2, 8));
    s.offBits = 20;  // inside the headers
    c.push_back({"pixel_offset_in_header", Bmp(s), 24, false});
    // 0x7FFFFFFF square at 32 bits against 8 bytes of pixels. The depth is still read from the
    // header.
    BmpSpec huge = layout(0x7FFFFFFF, 0x7FFFFFFF, 32, Rows(1, 8));
    c.push_back({"absurd_size", Bmp(huge), 32, false});
    BmpSpec zero = layout(0, 2, 24, {});
    c.push_back({"width_0", Bmp(zero), 24, false});
    BmpSpec bad = layout(2, 1, 24, Rows(1, 8));
    bad.compression = platform::BI_BITFIELDS;
    // Bit fields at 24 bits are refused, whatever the masks.
    bad.masks = {1, 2, 4};
    c.push_back({"bitfields_at_24_bits", Bmp(bad), 24, false});
    BmpSpec jpeg = layout(2, 1, 0, Rows(1, 8));
    c.push_back({"depth_0", Bmp(jpeg), 0, false});
  }
  return c;
}

// Combines the headless setup with one BmpCase per test instance.
class BmpTable : public HeadlessTest, public ::testing::WithParamInterface<BmpCase> {};

TEST_P(BmpTable, GetBMPDepthAndLoadImage) {
  const BmpCase& tc = GetParam();
  const std::string path = WriteFile(std::string(tc.name) + ".bmp", tc.file);
  // GetBMPDepth reads only the headers, so a file with bad pixels can still report a depth.
  EXPECT_EQ(brevra::GetBMPDepth(path.c_str()), tc.depth);

  // Counts the live objects so that a refusal can be shown to leave none behind, and a deletion to
  // free what the load made.
  const std::size_t before = headless::LiveObjectCount();
  const platform::HBITMAP h =
      platform::LoadImage(platform::GetModuleHandle(nullptr), path.c_str(), platform::IMAGE_BITMAP,
                          0, 0, platform::LR_LOADFROMFILE | platform::LR_CREATEDIBSECTION);
  platform::DibImage dib;
  // The file loader and the buffer decoder get the same bytes, and must agree with each other and
  // with the table.
  const bool decoded =
      platform::DecodeBmp(tc.file.data(), tc.file.size(), dib) == platform::BmpError::None;
  EXPECT_EQ(decoded, tc.loads);
  if (!tc.loads) {
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(headless::LiveObjectCount(), before);
    EXPECT_TRUE(dib.pixels.empty());
    return;
  }
  ASSERT_NE(h, 0u);
  platform::BITMAP bm;
  // GetObject returns the number of bytes it wrote, the whole BITMAP here.
  ASSERT_EQ(platform::GetObject(h, sizeof bm, &bm), static_cast<std::int32_t>(sizeof bm));
  EXPECT_EQ(bm.bmType, 0);
  EXPECT_EQ(bm.bmWidth, tc.width);
  EXPECT_EQ(bm.bmHeight, tc.height);
  EXPECT_EQ(bm.bmWidthBytes, tc.stride);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmBitsPixel, tc.bits >= 0 ? tc.bits : tc.depth);
  ASSERT_NE(bm.bmBits, nullptr);
  platform::DibImage* live = platform::GetDib(h);
  ASSERT_NE(live, nullptr);
  // The bitmap's bits pointer is the decoded image's own buffer.
  EXPECT_EQ(live->pixels.data(), bm.bmBits);
  EXPECT_EQ(live->topDown, tc.topDown);
  EXPECT_EQ(live->colors.size(), tc.colors);
  EXPECT_EQ(live->pixels, dib.pixels);
  // Bmp puts the pixels last, and they are exactly stride × height bytes. For `bpp24_3x2` that is
  // the file's last 24 bytes. The RLE case decodes to other bytes than it stores.
  if (std::string(tc.name) != "rle8") {  // the file's own bytes, in the file's row order
    const std::size_t size = static_cast<std::size_t>(tc.stride) * tc.height;
    EXPECT_EQ(Bytes(live->pixels.begin(), live->pixels.end()),
              Bytes(tc.file.end() - static_cast<std::ptrdiff_t>(size), tc.file.end()));
  }
  // A second delete of the same handle fails, and the handle no longer describes anything.
  EXPECT_TRUE(platform::DeleteObject(h));
  EXPECT_FALSE(platform::DeleteObject(h));
  EXPECT_EQ(platform::GetObject(h, sizeof bm, &bm), 0);
  EXPECT_EQ(headless::LiveObjectCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpTable, ::testing::ValuesIn(BmpCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing path and a directory both give depth 0, and LoadImage returns 0 for the missing path.
TEST_F(HeadlessTest, BmpMissingFileGivesNoDepthAndNoBitmap) {
  const std::string missing = brevra::test::MissingFile();
  EXPECT_EQ(brevra::GetBMPDepth(missing.c_str()), 0);
  EXPECT_EQ(brevra::GetBMPDepth(brevra::test::TempDir().string().c_str()), 0);
  EXPECT_EQ(platform::LoadImage(0, missing.c_str(), platform::IMAGE_BITMAP, 0, 0,
                                platform::LR_LOADFROMFILE),
            0u);
}

// Traces the decoding: 3,2 gives 2,2,2; 1,1 gives 1; 0,0 ends the line; 0,3 is an absolute run of
// 0,1,2 padded to an even count with a 0; 0,1 ends the bitmap. The rows are 2,2,2,1 and 0,1,2,0,
// and the compression then reads as plain.
TEST_F(HeadlessTest, BmpColourTableAndRleDecodeToPlainRows) {
  BmpSpec s;
  s.width = 4;
  s.height = 2;
  s.bpp = 8;
  s.compression = platform::BI_RLE8;
  s.colors = {0x0000FF, 0x00FF00, 0xFF0000};
  s.clrUsed = 3;
  // row 0: run of 3 x index 2, then 1 x index 1; end of line; row 1: absolute 0 1 2; end.
  s.pixels = {3, 2, 1, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1};
  platform::DibImage dib;
  ASSERT_EQ(platform::DecodeBmp(Bmp(s).data(), Bmp(s).size(), dib), platform::BmpError::None);
  EXPECT_EQ(dib.compression, platform::BI_RGB);
  EXPECT_EQ(dib.pixels, (Bytes{2, 2, 2, 1, 0, 1, 2, 0}));
  ASSERT_EQ(dib.colors.size(), 3u);
  // Entries are 0x00RRGGBB, so 0xFF0000 is red and 0x0000FF is blue.
  EXPECT_EQ(dib.colors[2].rgbRed, 0xFF);
  EXPECT_EQ(dib.colors[0].rgbBlue, 0xFF);

  BmpSpec f = s;
  f.bpp = 4;
  f.compression = platform::BI_RLE4;
  // 4,0x12 is a run of four nibbles alternating 1 and 2, giving bytes 0x12,0x12. The absolute 0,3
  // gives 3,4,5, with the fourth nibble 0. Four pixels at 4 bits are 2 bytes, padded to a stride
  // of 4.
  f.pixels = {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};  // 1 2 1 2 | 3 4 5 (0)
  ASSERT_EQ(platform::DecodeBmp(Bmp(f).data(), Bmp(f).size(), dib), platform::BmpError::None);
  EXPECT_EQ(dib.stride, 4);
  EXPECT_EQ(dib.pixels, (Bytes{0x12, 0x12, 0, 0, 0x34, 0x50, 0, 0}));
}

// The core header's colour entries are three bytes (blue, green, red): every entry lands in its
// place, and the pixels are the file's bottom-up rows.
TEST_F(HeadlessTest, BmpCoreHeaderColoursAreThreeByteEntries) {
  // 256 entries of 3 bytes each, blue first. Entry 3, 0x102030, becomes blue 0x30, green 0x20, red
  // 0x10, with a zero reserved byte. Entry 255 holds value 255, which is its blue byte.
  BmpSpec s;
  s.headerSize = 12;
  s.width = 2;
  s.height = 2;
  s.bpp = 8;
  s.colors = {0x0000FF, 0x00FF00, 0xFF0000, 0x102030};
  for (std::uint32_t i = 4; i < 256; ++i) s.colors.push_back(i);
  // Two pixel bytes per row, padded to 4. The decoder keeps them unchanged.
  s.pixels = {3, 2, 0, 0, 1, 0, 0, 0};
  const Bytes file = Bmp(s);
  platform::DibImage dib;
  ASSERT_EQ(platform::DecodeBmp(file.data(), file.size(), dib), platform::BmpError::None);
  EXPECT_FALSE(dib.topDown);
  EXPECT_EQ(dib.compression, platform::BI_RGB);
  ASSERT_EQ(dib.colors.size(), 256u);
  const std::uint8_t expected[][3] = {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}, {0x30, 0x20, 0x10}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dib.colors[i].rgbBlue, expected[i][0]) << i;
    EXPECT_EQ(dib.colors[i].rgbGreen, expected[i][1]) << i;
    EXPECT_EQ(dib.colors[i].rgbRed, expected[i][2]) << i;
    EXPECT_EQ(dib.colors[i].rgbReserved, 0) << i;
  }
  EXPECT_EQ(dib.colors[255].rgbBlue, 255);
  EXPECT_EQ(dib.pixels, s.pixels);
}

// The 56-byte header holds four masks. Red is the lowest byte, so the stored 10,20,30,40 are red,
// green, blue, alpha, and they come out as 30,20,10,40.
TEST_F(HeadlessTest, Bmp32BitFieldsInAnotherOrderBecomeBlueGreenRedAlpha) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.bpp = 32;
  s.compression = platform::BI_BITFIELDS;
  s.headerSize = 56;
  s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};  // bytes red, green, blue, alpha
  s.pixels = {10, 20, 30, 40};
  platform::DibImage dib;
  ASSERT_EQ(platform::DecodeBmp(Bmp(s).data(), Bmp(s).size(), dib), platform::BmpError::None);
  EXPECT_EQ(dib.pixels, (Bytes{30, 20, 10, 40}));
  EXPECT_EQ(dib.compression, platform::BI_RGB);
}

// Doubles each pixel in both directions. The file's rows 1,0 and 0,1 become four rows of four:
// 1,1,0,0 twice, then 0,0,1,1 twice.
TEST_F(HeadlessTest, BmpLoadOptionsStretchAndTransparentEntry) {
  BmpSpec s;
  s.width = 2;
  s.height = 2;
  s.bpp = 8;
  s.colors = {0x102030, 0x405060};
  s.pixels = {1, 0, 0, 0, 0, 1, 0, 0};
  const std::string path = WriteFile("stretch.bmp", Bmp(s));
  const platform::HBITMAP h =
      platform::LoadImage(0, path.c_str(), platform::IMAGE_BITMAP, 4, 4,
                          platform::LR_LOADFROMFILE | platform::LR_LOADTRANSPARENT);
  ASSERT_NE(h, 0u);
  const platform::DibImage* dib = platform::GetDib(h);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->width, 4);
  EXPECT_EQ(dib->height, 4);
  EXPECT_EQ(dib->pixels, (Bytes{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1}));
  // The first pixel's entry (index 1) becomes the window colour; the other stays.
  EXPECT_EQ(dib->colors[1].rgbRed, 255);
  EXPECT_EQ(dib->colors[1].rgbGreen, 255);
  EXPECT_EQ(dib->colors[0].rgbRed, 0x10);
  platform::DeleteObject(h);

  // Only IMAGE_BITMAP is loaded from a file.
  EXPECT_EQ(
      platform::LoadImage(0, path.c_str(), platform::IMAGE_ICON, 0, 0, platform::LR_LOADFROMFILE),
      0u);
  EXPECT_EQ(platform::LoadImage(0, path.c_str(), platform::IMAGE_BITMAP, 0, 0, 0), 0u)
      << "without LR_LOADFROMFILE the name is a resource, and there are none";
}

// Every decoding failure has its own text for diagnostics; a value outside the list says so.
TEST_F(HeadlessTest, BmpErrorTextsAreDistinct) {
  using E = platform::BmpError;
  // Collects every text: a duplicate fails the insertion.
  std::set<std::string> texts;
  for (const E e :
       {E::None, E::TooShort, E::NotBitmap, E::CoreHeader, E::UnsupportedHeader, E::BadGeometry,
        E::UnsupportedFormat, E::Truncated, E::BadPixelOffset, E::TooLarge}) {
    const std::string text = platform::BmpErrorText(e);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown error");
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
  // 99 is no value of the enum, so it gets the fallback text.
  EXPECT_STREQ(platform::BmpErrorText(static_cast<E>(99)), "unknown error");
}

// Loads the loader refuses from its arguments, and edge cases of what it gives back: nothing is
// left behind by a refusal.
TEST_F(HeadlessTest, BmpLoaderArgumentsAndEdgeCases) {
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bpp = 8;
  s.colors = {0x102030, 0x405060};
  s.pixels = {5, 1, 0, 0};  // the first pixel's index lies beyond the two-entry table
  const std::string path = WriteFile("edge.bmp", Bmp(s));
  // Every call loads from a file. `flags` adds to that.
  const auto load = [](const char* name, std::int32_t cx, std::int32_t cy, platform::UINT flags) {
    return platform::LoadImage(0, name, platform::IMAGE_BITMAP, cx, cy,
                               platform::LR_LOADFROMFILE | flags);
  };
  struct Refusal {
    const char* name;
    const char* file;
    std::int32_t cx, cy;
  };
  // 0x10000 × 0x10000 pixels at one byte each is 2^32 bytes, above 2^31 − 1.
  const Refusal refusals[] = {
      {"no file name", nullptr, 0, 0},
      {"negative width", path.c_str(), -1, 0},
      {"negative height", path.c_str(), 0, -1},
      {"stretched beyond 2^31 - 1 bytes", path.c_str(), 0x10000, 0x10000},
  };
  // A memory DC's stock objects are made on first use and live on: made before counting.
  platform::DeleteDC(platform::CreateCompatibleDC(0));
  // Counted after the stock objects exist, so only objects a refusal might leave show up.
  const std::size_t live = headless::LiveObjectCount();
  for (const Refusal& r : refusals) {
    EXPECT_EQ(load(r.file, r.cx, r.cy, 0), 0u) << r.name;
    EXPECT_EQ(headless::LiveObjectCount(), live) << r.name;
  }

  // LR_LOADTRANSPARENT with a first index outside the table changes no entry.
  const platform::HBITMAP h = load(path.c_str(), 0, 0, platform::LR_LOADTRANSPARENT);
  ASSERT_NE(h, 0u);
  const platform::DibImage* dib = platform::GetDib(h);
  ASSERT_NE(dib, nullptr);
  ASSERT_EQ(dib->colors.size(), 2u);
  EXPECT_EQ(dib->colors[0].rgbRed, 0x10);
  EXPECT_EQ(dib->colors[1].rgbRed, 0x40);

  // GetDib and DeleteObject know what is no bitmap.
  const platform::HDC dc = platform::CreateCompatibleDC(0);
  ASSERT_NE(dc, 0u);
  EXPECT_EQ(platform::GetDib(0), nullptr);
  EXPECT_EQ(platform::GetDib(dc), nullptr);
  EXPECT_FALSE(platform::DeleteObject(dc)) << "a DC is released with DeleteDC";
  EXPECT_TRUE(platform::DeleteDC(dc));
  EXPECT_TRUE(platform::DeleteObject(h));
  EXPECT_EQ(headless::LiveObjectCount(), live);
}

// Damaged run-length data and bit masks: a delta cut short, green and blue masks overlapping.
TEST_F(HeadlessTest, BmpDamagedRleDeltaAndOverlappingMasksAreRefused) {
  // 2,1 is a run of two 1s. 0,2 starts a delta, whose two offset bytes are missing.
  BmpSpec rle;
  rle.width = 4;
  rle.height = 2;
  rle.bpp = 8;
  rle.compression = platform::BI_RLE8;
  rle.colors = {0, 0xFFFFFF};
  rle.pixels = {2, 1, 0, 2};  // a run, then a delta whose two offset bytes are missing
  BmpSpec masks;
  masks.width = 1;
  masks.height = 1;
  masks.bpp = 32;
  masks.compression = platform::BI_BITFIELDS;
  // Blue's 0xFFF shares bits 8 to 11 with green's 0xFF00.
  masks.masks = {0x00FF0000, 0x0000FF00, 0x00000FFF};
  masks.pixels = {1, 2, 3, 4};
  struct Case {
    const char* name;
    Bytes file;
    platform::BmpError error;
  };
  const Case cases[] = {
      {"delta cut short", Bmp(rle), platform::BmpError::Truncated},
      {"green and blue masks overlap", Bmp(masks), platform::BmpError::UnsupportedFormat},
  };
  for (const Case& c : cases) {
    platform::DibImage dib;
    EXPECT_EQ(platform::DecodeBmp(c.file.data(), c.file.size(), dib), c.error) << c.name;
    // A refused decode leaves the image's pixels empty.
    EXPECT_TRUE(dib.pixels.empty()) << c.name;
    const std::string path = WriteFile("damaged.bmp", c.file);
    EXPECT_EQ(platform::LoadImage(0, path.c_str(), platform::IMAGE_BITMAP, 0, 0,
                                  platform::LR_LOADFROMFILE),
              0u)
        << c.name;
  }
}

// An alpha mask that does not fit a 16-bit pixel is no alpha channel: the picture loads without.
TEST_F(HeadlessTest, Bmp16BitAlphaMaskBeyondThePixelIsIgnored) {
  // 0x001F is full blue and 0x07E0 full green. The alpha mask lies above bit 15, so no alpha is
  // taken from it.
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bpp = 16;
  s.compression = platform::BI_BITFIELDS;
  s.headerSize = 56;
  s.masks = {0xF800, 0x07E0, 0x001F, 0x00FF0000};
  s.pixels = {0x1F, 0x00, 0xE0, 0x07};
  const Bytes file = Bmp(s);
  platform::DibImage dib;
  ASSERT_EQ(platform::DecodeBmp(file.data(), file.size(), dib), platform::BmpError::None);
  EXPECT_EQ(dib.alphaMask, 0u);
  EXPECT_EQ(dib.width, 2);
}

// The default spec is 1×1 at 24 bits: 3 bytes padded to 4. With size 0 and no buffer, GetObject
// gives the size it needs.
TEST_F(HeadlessTest, GetObjectChecksItsBuffer) {
  BmpSpec s;
  s.pixels = {1, 2, 3, 0};
  const std::string path = WriteFile("one.bmp", Bmp(s));
  const platform::HBITMAP h =
      platform::LoadImage(0, path.c_str(), platform::IMAGE_BITMAP, 0, 0, platform::LR_LOADFROMFILE);
  ASSERT_NE(h, 0u);
  platform::BITMAP bm;
  EXPECT_EQ(platform::GetObject(h, 0, nullptr),
            static_cast<std::int32_t>(sizeof(platform::BITMAP)));
  bm.bmWidth = 77;
  // One byte short: nothing is written and 0 is returned.
  EXPECT_EQ(platform::GetObject(h, sizeof bm - 1, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 77) << "a short buffer is not written";
  EXPECT_EQ(platform::GetObject(0, sizeof bm, &bm), 0);
  EXPECT_EQ(platform::GetObject(h, sizeof bm, &bm), static_cast<std::int32_t>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_FALSE(platform::DeleteObject(0));
  EXPECT_TRUE(platform::DeleteObject(h));
}

// Deleting a stock object fails, and the same handle stays valid.
TEST_F(HeadlessTest, DeleteObjectRefusesStockObjects) {
  const platform::HGDIOBJ brush = platform::GetStockObject(platform::WHITE_BRUSH);
  ASSERT_NE(brush, 0u);
  EXPECT_FALSE(platform::DeleteObject(brush));
  EXPECT_EQ(platform::GetStockObject(platform::WHITE_BRUSH), brush);
  EXPECT_FALSE(platform::DeleteObject(brush)) << "still there, still refused";
}

// Files larger than the header block the loader reads first: the pixel rows (after a gap, and
// past the first 64 KiB) and every truncation behave as in the memory decoder.
TEST_F(HeadlessTest, BmpLargeFilesLoadLikeTheMemoryDecoder) {
  // 150 pixels at 3 bytes are 450 bytes, padded to 452. 151 rows make 68,252 pixel bytes, past the
  // first 64 KiB.
  BmpSpec s;
  s.width = 150;
  s.height = -151;
  s.pixels = Rows(151, 452);
  Bytes plain = Bmp(s);
  // No masks or colours, so the headers are 14 + 40 = 54 bytes.
  const std::size_t headers = plain.size() - s.pixels.size();
  Bytes gap = plain;
  // Puts 70,000 filler bytes between the headers and the pixels.
  gap.insert(gap.begin() + static_cast<std::ptrdiff_t>(headers), 70000, 0x55);
  const std::uint32_t off = static_cast<std::uint32_t>(headers + 70000);
  // Rewrites the pixel offset, a little-endian value at bytes 10 to 13, to 54 + 70,000 = 70,054.
  for (int i = 0; i < 4; ++i) gap[10 + i] = static_cast<std::uint8_t>(off >> (8 * i));
  for (const Bytes& file : {plain, gap}) {
    const std::string path = WriteFile("large.bmp", file);
    const platform::HBITMAP h = platform::LoadImage(0, path.c_str(), platform::IMAGE_BITMAP, 0, 0,
                                                    platform::LR_LOADFROMFILE);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(platform::GetDib(h)->pixels, s.pixels);
    EXPECT_TRUE(platform::GetDib(h)->topDown);
    platform::DeleteObject(h);
    // Cuts to nothing, to inside the headers, to the headers alone, and to one byte short of the
    // whole file.
    for (std::size_t cut : {std::size_t{0}, std::size_t{20}, headers, file.size() - 1}) {
      const std::string c = WriteFile("cut.bmp", Bytes(file.begin(), file.begin() + cut));
      EXPECT_EQ(platform::LoadImage(0, c.c_str(), platform::IMAGE_BITMAP, 0, 0,
                                    platform::LR_LOADFROMFILE),
                0u)
          << cut;
    }
  }
}

// Every prefix of valid files is refused without reading past the prefix (the copy is exactly
// the prefix's size, so a sanitizer build catches any overread).
TEST_F(HeadlessTest, BmpEveryTruncationIsRefused) {
  // Uses every table row that loads, except `rle8`.
  for (const BmpCase& tc : BmpCases()) {
    if (!tc.loads || std::string(tc.name) == "rle8") continue;
    for (std::size_t n = 0; n < tc.file.size(); ++n) {
      // The cut is a vector of exactly `n` bytes, so any read past it leaves the buffer.
      Bytes cut(tc.file.begin(), tc.file.begin() + n);
      platform::DibImage dib;
      EXPECT_NE(platform::DecodeBmp(cut.data(), cut.size(), dib), platform::BmpError::None)
          << tc.name << " cut at " << n;
    }
  }
}

}  // namespace

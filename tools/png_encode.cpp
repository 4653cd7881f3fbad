// PNG encoder of the project's programs (see png_write.h): 8-bit RGBA, every row with the Up
// filter (each byte less the one above it: the cheapest filter, and on the demo's pictures
// smaller files than Paeth or Sub, and as small as the best of the five tried for every row at
// twice the time), one deflate block with the fixed Huffman codes and greedy LZ77 matches found
// through a hash of the next four bytes. About as
// small as a general encoder's fast settings and many times faster, which matters when a tool
// run encodes its pictures once for every process. Pure C++: the same pixels give the same bytes
// on every system.
#include <array>
#include <utility>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/png_write.h"

namespace brevra::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Checksums
// ---------------------------------------------------------------------------------------------
const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
  const auto& t = CrcTable();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler(const std::uint8_t* p, std::size_t n) {
  std::uint32_t a = 1, b = 0;
  while (n > 0) {
    const std::size_t run = n < 5552 ? n : 5552;  // no overflow before the modulo
    for (std::size_t i = 0; i < run; ++i) {
      a += p[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
    p += run;
    n -= run;
  }
  return (b << 16) | a;
}

// ---------------------------------------------------------------------------------------------
// Filter
// ---------------------------------------------------------------------------------------------

// The rows, each opened by its filter type (2, Up) and filtered with it.
Bytes Filter(const std::uint8_t* rgba, int width, int height) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  Bytes out((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* cur = rgba + row * y;
    std::uint8_t* dst = out.data() + (row + 1) * y;
    *dst++ = 2;
    if (y == 0) {
      std::memcpy(dst, cur, row);  // the row above the first is zero
      continue;
    }
    const std::uint8_t* up = cur - row;
    for (std::size_t i = 0; i < row; ++i) dst[i] = static_cast<std::uint8_t>(cur[i] - up[i]);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Deflate: one block with the fixed Huffman codes
// ---------------------------------------------------------------------------------------------
// Bits into a byte buffer, least significant first. The buffer is grown ahead in large steps, so
// the hot path is a shift, an or and now and then one 8-byte store.
class Bits {
 public:
  explicit Bits(Bytes& out) : out_(out) {}
  // `count` bits (at most 32) of `value`.
  void Put(std::uint32_t value, int count) {
    buffer_ |= static_cast<std::uint64_t>(value) << used_;
    used_ += count;
    if (used_ >= 32) {
      if (out_.size() < size_ + 8) out_.resize(out_.size() * 2 + 64);
      const std::uint64_t word = buffer_;
      std::memcpy(out_.data() + size_, &word, 4);  // little-endian: the first bits first
      size_ += 4;
      buffer_ >>= 32;
      used_ -= 32;
    }
  }
  // The last partial byte, and the buffer cut to what was written.
  void Flush() {
    while (used_ > 0) {
      if (out_.size() < size_ + 1) out_.resize(out_.size() * 2 + 64);
      out_[size_++] = static_cast<std::uint8_t>(buffer_);
      buffer_ >>= 8;
      used_ = used_ > 8 ? used_ - 8 : 0;
    }
    out_.resize(size_);
  }
  void Start(std::size_t at) { size_ = at; }

 private:
  Bytes& out_;
  std::uint64_t buffer_ = 0;
  int used_ = 0;
  std::size_t size_ = 0;
};

// A Huffman code's bits, most significant first, as the least-significant-first stream wants
// them.
constexpr std::uint32_t Reversed(std::uint32_t code, int length) {
  std::uint32_t r = 0;
  for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
  return r;
}

struct FixedCode {
  std::uint16_t bits;
  std::uint8_t length;
};

// The fixed codes of the literal/length symbols 0..287.
constexpr std::array<FixedCode, 288> kLiteralCodes = [] {
  std::array<FixedCode, 288> t{};
  for (int v = 0; v < 288; ++v) {
    const auto [code, length] = v < 144   ? std::pair{0x30 + v, 8}
                                : v < 256 ? std::pair{0x190 + (v - 144), 9}
                                : v < 280 ? std::pair{v - 256, 7}
                                          : std::pair{0xC0 + (v - 280), 8};
    t[v] = {static_cast<std::uint16_t>(Reversed(static_cast<std::uint32_t>(code), length)),
            static_cast<std::uint8_t>(length)};
  }
  return t;
}();

void Literal(Bits& bits, int v) { bits.Put(kLiteralCodes[v].bits, kLiteralCodes[v].length); }

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                     4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                     9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The length code of every match length 3..258, and the distance code of every distance
// 1..32768 (by distance - 1 below 256, by (distance - 1) >> 7 above).
constexpr std::array<std::uint8_t, 259> kLengthCode = [] {
  std::array<std::uint8_t, 259> t{};
  for (int l = 0, code = 0; l < 259; ++l) {
    while (code < 28 && kLengthBase[code + 1] <= l) ++code;
    t[l] = static_cast<std::uint8_t>(code);
  }
  return t;
}();
constexpr std::array<std::uint8_t, 512> kDistCode = [] {
  std::array<std::uint8_t, 512> t{};
  auto code = [](int distance) {
    int d = 29;
    while (kDistBase[d] > distance) --d;
    return static_cast<std::uint8_t>(d);
  };
  for (int i = 0; i < 256; ++i) t[i] = code(i + 1);
  for (int i = 256; i < 512; ++i) t[i] = code(((i - 256) << 7) + 1);
  return t;
}();
constexpr std::array<std::uint8_t, 30> kDistReversed = [] {
  std::array<std::uint8_t, 30> t{};
  for (int d = 0; d < 30; ++d) t[d] = static_cast<std::uint8_t>(Reversed(d, 5));
  return t;
}();

void Match(Bits& bits, int length, int distance) {
  const int l = kLengthCode[length];
  Literal(bits, 257 + l);
  bits.Put(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
  const int d = distance <= 256 ? kDistCode[distance - 1] : kDistCode[256 + ((distance - 1) >> 7)];
  bits.Put(kDistReversed[d], 5);
  bits.Put(static_cast<std::uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
}

// The zlib stream of `data`: greedy matches of 4 to 258 bytes within the last 32 KiB.
Bytes Deflate(const Bytes& data) {
  constexpr int kHashBits = 15;
  constexpr std::size_t kWindow = 32768, kMaxMatch = 258, kMinMatch = 4;
  Bytes out(data.size() / 2 + 64);
  out[0] = 0x78;
  out[1] = 0x01;
  Bits bits(out);
  bits.Start(2);
  bits.Put(1, 1);  // the final block
  bits.Put(1, 2);  // fixed Huffman codes
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
  const std::size_t n = data.size();
  auto hash = [&](std::size_t i) {
    std::uint32_t v;
    std::memcpy(&v, data.data() + i, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  std::size_t i = 0;
  while (i < n) {
    std::size_t length = 0, distance = 0;
    if (i + kMinMatch <= n) {
      const std::uint32_t h = hash(i);
      const std::int64_t candidate = head[h];
      head[h] = static_cast<std::int64_t>(i);
      if (candidate >= 0 && i - static_cast<std::size_t>(candidate) <= kWindow) {
        const std::uint8_t* a = data.data() + candidate;
        const std::uint8_t* b = data.data() + i;
        const std::size_t limit = std::min(kMaxMatch, n - i);
        while (length < limit && a[length] == b[length]) ++length;
        distance = i - static_cast<std::size_t>(candidate);
      }
    }
    if (length >= kMinMatch) {
      Match(bits, static_cast<int>(length), static_cast<int>(distance));
      // The positions inside the match go into the table too (not the last three: no four
      // bytes start there for certain).
      for (std::size_t k = i + 1; k < i + length && k + kMinMatch <= n; ++k) {
        head[hash(k)] = static_cast<std::int64_t>(k);
      }
      i += length;
    } else {
      Literal(bits, data[i]);
      ++i;
    }
  }
  Literal(bits, 256);  // end of block
  bits.Flush();
  const std::uint32_t adler = Adler(data.data(), data.size());
  for (int k = 3; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(adler >> (8 * k)));
  return out;
}

// ---------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------
void PutU32(Bytes& out, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, Crc(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> EncodePngRGBA(const std::uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24)) {
    return {};
  }
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filters, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Deflate(Filter(rgba, width, height)));
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace brevra::tools

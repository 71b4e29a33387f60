#pragma once
// Decompressors of the image's hunks. Every codec turns one stored byte string into exactly the
// size the caller asks for; a shorter or longer result, or bytes that do not decode, is a failure.
#include <cstdint>
#include <memory>
#include <span>

namespace kelvarn::cd {

class HunkCodec {
 public:
  virtual ~HunkCodec() = default;
  // Decodes `in` into exactly out.size() bytes; false when that is not possible.
  virtual bool decompress(std::span<const uint8_t> in, std::span<uint8_t> out) = 0;
};

// Codec codes: four ASCII letters read as a big-endian number.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}
constexpr uint32_t kCodecCdLzma = fourcc("cdlz");
constexpr uint32_t kCodecCdZlib = fourcc("cdzl");
constexpr uint32_t kCodecCdFlac = fourcc("cdfl");
constexpr uint32_t kCodecCdZstd = fourcc("cdzs");
constexpr uint32_t kCodecZlib = fourcc("zlib");
constexpr uint32_t kCodecLzma = fourcc("lzma");
constexpr uint32_t kCodecZstd = fourcc("zstd");
constexpr uint32_t kCodecHuffman = fourcc("huff");
constexpr uint32_t kCodecFlac = fourcc("flac");

// True for the codecs that split hunks into 2448-byte CD frames.
bool is_cd_codec(uint32_t code);

// The codec for a code, for hunks of hunk_bytes bytes (a whole number of CD frames for the CD
// codecs); null when the reader has no such codec.
std::unique_ptr<HunkCodec> make_hunk_codec(uint32_t code, uint32_t hunk_bytes);

}  // namespace kelvarn::cd

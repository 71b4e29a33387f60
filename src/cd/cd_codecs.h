#pragma once
// The CD codecs. A hunk of CD frames is stored as two streams: the 2352-byte sector parts of all
// frames, then their 96-byte subcode parts. "cdlz", "cdzl" and "cdzs" lead the hunk with a bitmap
// of the data sectors whose sync and parity were stripped (rebuilt here) and the sector stream's
// length; "cdfl" codes the sector stream as FLAC audio with no bitmap. The plain "flac" codec
// codes a whole hunk as audio.
#include <memory>
#include <vector>

#include "cd/flac_decoder.h"
#include "cd/hunk_codec.h"

namespace kelvarn::cd {

class CdFrameCodec final : public HunkCodec {
 public:
  CdFrameCodec(uint32_t hunk_bytes, std::unique_ptr<HunkCodec> sectors, std::unique_ptr<HunkCodec> subcode);
  bool decompress(std::span<const uint8_t> in, std::span<uint8_t> out) override;

 private:
  uint32_t frames_;
  std::unique_ptr<HunkCodec> sectors_;
  std::unique_ptr<HunkCodec> subcode_;
  std::vector<uint8_t> sector_data_;
  std::vector<uint8_t> subcode_data_;
};

class CdFlacCodec final : public HunkCodec {
 public:
  explicit CdFlacCodec(uint32_t hunk_bytes);
  bool decompress(std::span<const uint8_t> in, std::span<uint8_t> out) override;

 private:
  uint32_t frames_;
  FlacDecoder flac_;
  std::unique_ptr<HunkCodec> subcode_;
  std::vector<uint8_t> sector_data_;
  std::vector<uint8_t> subcode_data_;
};

class FlacCodec final : public HunkCodec {
 public:
  bool decompress(std::span<const uint8_t> in, std::span<uint8_t> out) override;

 private:
  FlacDecoder flac_;
};

}  // namespace kelvarn::cd

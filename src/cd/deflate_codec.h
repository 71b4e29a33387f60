#pragma once
// Raw deflate streams (no zlib header, no checksum): the "zlib" codec and the subcode and sector
// streams of the CD codecs.
#include <zlib.h>

#include "cd/hunk_codec.h"

namespace kelvarn::cd {

class DeflateCodec final : public HunkCodec {
 public:
  DeflateCodec();
  ~DeflateCodec() override;
  DeflateCodec(const DeflateCodec&) = delete;
  DeflateCodec& operator=(const DeflateCodec&) = delete;

  bool decompress(std::span<const uint8_t> in, std::span<uint8_t> out) override;

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace kelvarn::cd

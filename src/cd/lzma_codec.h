#pragma once
// Raw LZMA streams with fixed properties (lc 3, lp 0, pb 2) and no end marker: the "lzma" codec
// and the sector stream of the "cdlz" codec.
#include <lzma.h>

#include "cd/hunk_codec.h"

namespace kelvarn::cd {

class LzmaCodec final : public HunkCodec {
 public:
  LzmaCodec() = default;
  ~LzmaCodec() override;
  LzmaCodec(const LzmaCodec&) = delete;
  LzmaCodec& operator=(const LzmaCodec&) = delete;

  bool decompress(std::span<const uint8_t> in, std::span<uint8_t> out) override;

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace kelvarn::cd

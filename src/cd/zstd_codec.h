#pragma once
// One Zstandard frame per stream: the "zstd" codec and both streams of the "cdzs" codec.
#include <zstd.h>

#include "cd/hunk_codec.h"

namespace kelvarn::cd {

class ZstdCodec final : public HunkCodec {
 public:
  ZstdCodec();
  ~ZstdCodec() override;
  ZstdCodec(const ZstdCodec&) = delete;
  ZstdCodec& operator=(const ZstdCodec&) = delete;

  bool decompress(std::span<const uint8_t> in, std::span<uint8_t> out) override;

 private:
  ZSTD_DStream* stream_;
};

}  // namespace kelvarn::cd

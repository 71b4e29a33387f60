#include "cd/zstd_codec.h"

namespace kelvarn::cd {

ZstdCodec::ZstdCodec() : stream_(ZSTD_createDStream()) {}

ZstdCodec::~ZstdCodec() { ZSTD_freeDStream(stream_); }

bool ZstdCodec::decompress(std::span<const uint8_t> in, std::span<uint8_t> out) {
  if (!stream_ || ZSTD_isError(ZSTD_DCtx_reset(stream_, ZSTD_reset_session_only))) return false;
  ZSTD_inBuffer source{in.data(), in.size(), 0};
  ZSTD_outBuffer target{out.data(), out.size(), 0};
  // The frame's stated content size is not relied on: decode until the output is full.
  while (target.pos < target.size) {
    size_t before_in = source.pos;
    size_t before_out = target.pos;
    if (ZSTD_isError(ZSTD_decompressStream(stream_, &target, &source))) return false;
    if (source.pos == before_in && target.pos == before_out) return false;  // input used up
  }
  return true;
}

}  // namespace kelvarn::cd

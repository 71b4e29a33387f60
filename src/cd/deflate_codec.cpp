#include "cd/deflate_codec.h"

#include <limits>

namespace kelvarn::cd {

DeflateCodec::DeflateCodec() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }

DeflateCodec::~DeflateCodec() {
  if (ready_) inflateEnd(&stream_);
}

bool DeflateCodec::decompress(std::span<const uint8_t> in, std::span<uint8_t> out) {
  constexpr size_t kMax = std::numeric_limits<uInt>::max();
  if (!ready_ || in.size() > kMax || out.size() > kMax || inflateReset(&stream_) != Z_OK) return false;
  stream_.next_in = const_cast<Bytef*>(in.data());
  stream_.avail_in = uInt(in.size());
  stream_.next_out = out.data();
  stream_.avail_out = uInt(out.size());
  int result = inflate(&stream_, Z_FINISH);
  // The stream may stop at the exact size without its end marker having been reached.
  bool filled = stream_.avail_out == 0;
  return filled && (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR);
}

}  // namespace kelvarn::cd

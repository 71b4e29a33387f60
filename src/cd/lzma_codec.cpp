#include "cd/lzma_codec.h"

#include <algorithm>

namespace kelvarn::cd {

LzmaCodec::~LzmaCodec() { lzma_end(&stream_); }

bool LzmaCodec::decompress(std::span<const uint8_t> in, std::span<uint8_t> out) {
  lzma_options_lzma options{};
  // A dictionary as large as the output suffices: no match reaches further back than that.
  options.dict_size = uint32_t(std::max<size_t>(out.size(), LZMA_DICT_SIZE_MIN));
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_raw_decoder(&stream_, filters) != LZMA_OK) return false;
  stream_.next_in = in.data();
  stream_.avail_in = in.size();
  stream_.next_out = out.data();
  stream_.avail_out = out.size();
  lzma_ret result = lzma_code(&stream_, LZMA_FINISH);
  // Without an end marker the decoder reports OK once the output is full.
  return stream_.avail_out == 0 && (result == LZMA_OK || result == LZMA_STREAM_END);
}

}  // namespace kelvarn::cd

/*
 * Maps a codec code to a fresh decompressor that the caller owns. The CD codecs are wrappers built
 * for one hunk size, and the frame-based ones take over two inner codecs; the plain ones learn
 * their sizes on each decompress() call.
 */
#include "cd/hunk_codec.h"

#include "cd/cd_codecs.h"
#include "cd/cd_sector.h"
#include "cd/deflate_codec.h"
#include "cd/huffman_codec.h"
#include "cd/lzma_codec.h"
#include "cd/zstd_codec.h"

namespace kelvarn::cd {

bool is_cd_codec(uint32_t code) {
  return code == kCodecCdLzma || code == kCodecCdZlib || code == kCodecCdFlac || code == kCodecCdZstd;
}

std::unique_ptr<HunkCodec> make_hunk_codec(uint32_t code, uint32_t hunk_bytes) {
  // Checked before any wrapper is built, since a CD hunk must hold whole frames: 19584 bytes is 8
  // frames of 2448 and passes, 20000 gives null.
  if (is_cd_codec(code) && (hunk_bytes == 0 || hunk_bytes % kChdFrameBytes != 0)) return nullptr;
  switch (code) {
    case kCodecCdLzma:
      // The first inner codec is for the sector data, the second for the subcode.
      return std::make_unique<CdFrameCodec>(hunk_bytes, std::make_unique<LzmaCodec>(), std::make_unique<DeflateCodec>());
    case kCodecCdZlib:
      return std::make_unique<CdFrameCodec>(hunk_bytes, std::make_unique<DeflateCodec>(),
                                            std::make_unique<DeflateCodec>());
    case kCodecCdZstd:
      return std::make_unique<CdFrameCodec>(hunk_bytes, std::make_unique<ZstdCodec>(), std::make_unique<ZstdCodec>());
    case kCodecCdFlac: return std::make_unique<CdFlacCodec>(hunk_bytes);
    case kCodecZlib: return std::make_unique<DeflateCodec>();
    case kCodecLzma: return std::make_unique<LzmaCodec>();
    case kCodecZstd: return std::make_unique<ZstdCodec>();
    case kCodecHuffman: return std::make_unique<HuffmanCodec>();
    case kCodecFlac: return std::make_unique<FlacCodec>();
    default: return nullptr;
  }
}

}  // namespace kelvarn::cd

/*
 * Unpacks hunks of CD frames. The two CD codecs decode sectors and subcode into separate member
 * buffers, then weave them into whole frames; FlacCodec decodes straight into the output. The
 * buffers are reused from call to call, so one CD codec object must not decode two hunks at the
 * same time.
 */
#include "cd/cd_codecs.h"

#include <cstring>

#include "cd/big_endian.h"
#include "cd/cd_sector.h"
#include "cd/deflate_codec.h"

namespace kelvarn::cd {
namespace {

constexpr uint32_t kSubcodeBytes = 96;

// Interleaves the two streams back into frames.
void assemble_frames(uint32_t frames, const std::vector<uint8_t>& sectors, const std::vector<uint8_t>& subcode,
                     std::span<uint8_t> out) {
  for (uint32_t f = 0; f < frames; ++f) {
    uint8_t* frame = out.data() + size_t(f) * kChdFrameBytes;
    std::memcpy(frame, sectors.data() + size_t(f) * kRawSectorBytes, kRawSectorBytes);
    std::memcpy(frame + kRawSectorBytes, subcode.data() + size_t(f) * kSubcodeBytes, kSubcodeBytes);
  }
}

}  // namespace

CdFrameCodec::CdFrameCodec(uint32_t hunk_bytes, std::unique_ptr<HunkCodec> sectors, std::unique_ptr<HunkCodec> subcode)
    : frames_(hunk_bytes / kChdFrameBytes),
      sectors_(std::move(sectors)),
      subcode_(std::move(subcode)),
      sector_data_(size_t(frames_) * kRawSectorBytes),
      subcode_data_(size_t(frames_) * kSubcodeBytes) {}

bool CdFrameCodec::decompress(std::span<const uint8_t> in, std::span<uint8_t> out) {
  // The constructor rounds the frame count down, so a hunk size that is not a multiple of 2448 is
  // refused here.
  if (out.size() != size_t(frames_) * kChdFrameBytes) return false;
  const size_t bitmap_bytes = (frames_ + 7) / 8;
  // The length field grows with the hunk: 8 frames (19584 bytes) have a 1-byte bitmap and a 2-byte
  // length, while 27 frames (66096 bytes) need 4 and 3.
  const int length_bytes = out.size() < 65536 ? 2 : 3;
  const size_t header = bitmap_bytes + size_t(length_bytes);
  if (in.size() < header) return false;
  const size_t sector_length = size_t(load_be(in.data() + bitmap_bytes, length_bytes));
  // Subtracting is sure not to wrap, as the line above has checked in.size() against header.
  if (sector_length > in.size() - header) return false;
  if (!sectors_->decompress(in.subspan(header, sector_length), sector_data_) ||
      !subcode_->decompress(in.subspan(header + sector_length), subcode_data_))
    return false;
  assemble_frames(frames_, sector_data_, subcode_data_, out);
  for (uint32_t f = 0; f < frames_; ++f) {
    // Bits count from the lowest, so frame 10 is bit 2 of byte 1. The rebuild works on the
    // assembled frame and must follow assemble_frames.
    if (in[f / 8] >> (f % 8) & 1)
      rebuild_sync_and_ecc(std::span<uint8_t, kRawSectorBytes>(out.data() + size_t(f) * kChdFrameBytes, kRawSectorBytes));
  }
  return true;
}

CdFlacCodec::CdFlacCodec(uint32_t hunk_bytes)
    : frames_(hunk_bytes / kChdFrameBytes),
      subcode_(std::make_unique<DeflateCodec>()),
      sector_data_(size_t(frames_) * kRawSectorBytes),
      subcode_data_(size_t(frames_) * kSubcodeBytes) {}

bool CdFlacCodec::decompress(std::span<const uint8_t> in, std::span<uint8_t> out) {
  if (out.size() != size_t(frames_) * kChdFrameBytes) return false;
  // The sector stream is stored as big-endian audio samples, the byte order of the frames.
  size_t consumed = 0;
  // No length is stored, so the subcode starts where the FLAC decoder stopped; it must run first
  // to set consumed.
  if (!flac_.decode(in, sector_data_, true, consumed) || !subcode_->decompress(in.subspan(consumed), subcode_data_))
    return false;
  assemble_frames(frames_, sector_data_, subcode_data_, out);
  return true;
}

bool FlacCodec::decompress(std::span<const uint8_t> in, std::span<uint8_t> out) {
  // The first byte tells the byte order the samples are written in: 'B'ig or 'L'ittle.
  if (in.empty() || (in[0] != 'B' && in[0] != 'L') || out.size() % 4 != 0) return false;
  size_t consumed = 0;
  return flac_.decode(in.subspan(1), out, in[0] == 'B', consumed);
}

}  // namespace kelvarn::cd

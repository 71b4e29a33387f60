#pragma once
// Decodes a run of bare FLAC frames (no stream marker, no metadata) of 16-bit stereo audio, as
// the image's "flac" and "cdfl" codecs store them, and tells where the frames ended.
#include <FLAC/stream_decoder.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvarn::cd {

class FlacDecoder {
 public:
  FlacDecoder();
  ~FlacDecoder();
  FlacDecoder(const FlacDecoder&) = delete;
  FlacDecoder& operator=(const FlacDecoder&) = delete;

  // Decodes out.size() / 4 stereo samples into out, interleaved left then right, each sample
  // big-endian when `big_endian` is set, else little-endian. `consumed` becomes the number of
  // input bytes the frames took up. False when the frames do not give exactly that many samples.
  bool decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool big_endian, size_t& consumed);

 private:
  static FLAC__StreamDecoderReadStatus on_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                               void* self);
  static FLAC__StreamDecoderTellStatus on_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self);
  static FLAC__StreamDecoderWriteStatus on_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* self);
  static void on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);

  FLAC__StreamDecoder* decoder_;
  std::vector<uint8_t> input_;  // a stream header made up here, then the stored frames
  size_t read_at_ = 0;
  std::span<uint8_t> out_;
  size_t written_ = 0;  // bytes of out_ filled
  bool big_endian_ = false;
  bool failed_ = false;
};

}  // namespace kelvarn::cd

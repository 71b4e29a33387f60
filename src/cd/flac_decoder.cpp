/*
 * Puts a made-up stream header in front of bare FLAC frames and runs both through libFLAC's
 * callback interface. decode() sets up the member state, which the static callbacks reach through
 * their `self` pointer: on_read hands out input_, on_write fills out_, and on_error or a refused
 * frame sets failed_. That state is reset on each call, so one object can decode run after run,
 * but not two at once.
 */
#include "cd/flac_decoder.h"

#include <algorithm>
#include <cstring>

namespace kelvarn::cd {
namespace {

// "fLaC" and one last STREAMINFO block for 44.1 kHz 16-bit stereo of unknown length, so that the
// decoder knows the format before the first stored frame.
constexpr size_t kHeaderBytes = 42;
// The format bytes 0A C4 42 F0 hold 20 bits of rate (0x0AC44 = 44100), 3 bits of channels minus
// one (1) and 5 bits of sample size minus one (15).
constexpr uint8_t kStreamHeader[kHeaderBytes] = {
    'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22,    // last block, STREAMINFO, 34 bytes
    0x00, 0x10, 0xFF, 0xFF,                         // block sizes 16 to 65535
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // frame sizes unknown
    0x0A, 0xC4, 0x42, 0xF0, 0x00, 0x00, 0x00, 0x00,  // 44100 Hz, 2 channels, 16 bits, length unknown
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // no MD5
};

}  // namespace

FlacDecoder::FlacDecoder() : decoder_(FLAC__stream_decoder_new()) {}

FlacDecoder::~FlacDecoder() {
  if (decoder_) FLAC__stream_decoder_delete(decoder_);
}

bool FlacDecoder::decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool big_endian, size_t& consumed) {
  if (!decoder_) return false;
  input_.assign(kStreamHeader, kStreamHeader + kHeaderBytes);
  input_.insert(input_.end(), in.begin(), in.end());
  read_at_ = 0;
  out_ = out;
  written_ = 0;
  big_endian_ = big_endian;
  failed_ = false;
  if (FLAC__stream_decoder_init_stream(decoder_, on_read, nullptr, on_tell, nullptr, nullptr, on_write, nullptr,
                                       on_error, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    return false;
  // Each call decodes the metadata block or one frame of at least one sample.
  size_t calls_left = out_.size() / 4 + 2;
  bool ok = true;
  while (ok && written_ < out_.size()) {
    ok = calls_left-- > 0 && FLAC__stream_decoder_process_single(decoder_) && !failed_;
    FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
    bool stopped = state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED;
    // Running out of input is a failure only while output is still missing; the last frame may
    // well end the input.
    if (stopped && written_ < out_.size()) ok = false;
  }
  FLAC__uint64 position = 0;
  ok = ok && written_ == out_.size() && FLAC__stream_decoder_get_decode_position(decoder_, &position) &&
       position >= kHeaderBytes && position <= input_.size();
  // The position counts from the made-up header, so its 42 bytes come off: position 1042 means
  // that the frames took 1000 bytes.
  consumed = ok ? size_t(position - kHeaderBytes) : 0;
  // Returns the decoder to its uninitialised state, without which the next init_stream call would
  // be refused.
  FLAC__stream_decoder_finish(decoder_);
  return ok;
}

FLAC__StreamDecoderReadStatus FlacDecoder::on_read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                   void* self) {
  auto& d = *static_cast<FlacDecoder*>(self);
  size_t n = std::min(*bytes, d.input_.size() - d.read_at_);
  if (n == 0) {
    *bytes = 0;
    return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  }
  std::memcpy(buffer, d.input_.data() + d.read_at_, n);
  d.read_at_ += n;
  *bytes = n;
  return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// libFLAC reads ahead in blocks; it subtracts its unread bytes from this offset to give the decode
// position that decode() asks for.
FLAC__StreamDecoderTellStatus FlacDecoder::on_tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self) {
  *offset = static_cast<FlacDecoder*>(self)->read_at_;
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus FlacDecoder::on_write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* self) {
  auto& d = *static_cast<FlacDecoder*>(self);
  const size_t samples = frame->header.blocksize;
  // A frame that would overrun out_ is refused whole, so the frames must end exactly at the
  // requested size. written_ never exceeds the size, so the subtraction cannot wrap.
  if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
      samples * 4 > d.out_.size() - d.written_) {
    d.failed_ = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  uint8_t* p = d.out_.data() + d.written_;
  for (size_t i = 0; i < samples; ++i) {
    for (int channel = 0; channel < 2; ++channel) {
      // The cast keeps the low 16 bits in two's complement: -2 becomes 0xFFFE, stored as FF FE
      // big-endian or FE FF little-endian.
      auto v = uint16_t(buffer[channel][i]);
      *p++ = uint8_t(d.big_endian_ ? v >> 8 : v);
      *p++ = uint8_t(d.big_endian_ ? v : v >> 8);
    }
  }
  d.written_ += samples * 4;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacDecoder::on_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
  // libFLAC may resynchronise and carry on after an error, so the flag is what makes decode() give
  // up.
  static_cast<FlacDecoder*>(self)->failed_ = true;
}

}  // namespace kelvarn::cd

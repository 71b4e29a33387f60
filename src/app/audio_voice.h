#pragma once
// One playing voice of the sound output as the output drives it: 16-bit stereo at 44.1 kHz,
// buffers queued by address. The voice may read a queued buffer until it has played it, so the
// caller keeps it untouched until then.
#include <cstdint>
#include <span>

namespace kelvarn::app {

class AudioVoice {
 public:
  virtual ~AudioVoice() = default;
  // Buffers queued and not yet played.
  virtual uint32_t queued() = 0;
  virtual void submit(const uint8_t* bytes, uint32_t size) = 0;
  // Drops every queued buffer not yet played.
  virtual void flush() = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void set_ratio(float ratio) = 0;
  // levels[d * 2 + s]: the level from source channel s to output channel d.
  virtual void set_matrix(std::span<const float> levels, uint32_t outputs) = 0;
};

}  // namespace kelvarn::app

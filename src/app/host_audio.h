#pragma once
// Play's sound output: each field's samples from the sound processor into one voice, and the CD
// audio track the game plays, read from the disc image, into a second voice whose left and right
// levels follow the sound processor's CD input registers.
#include <cstdint>
#include <memory>
#include <string>

namespace kelvarn::orv {
class Machine;
}
namespace kelvarn::cd {
class ChdDisc;
}

namespace kelvarn::app {

struct AudioCounters {
  uint32_t queued = 0;        // sound buffers queued after the latest push
  uint32_t cdda_queued = 0;   // CD audio buffers queued after the latest feed; 0 while none plays
  uint64_t dropped = 0;       // fields whose samples were dropped because the sound voice was full
  uint64_t found_empty = 0;   // pushes that found the sound voice empty after it had been fed: underruns
  uint64_t cdda_flushes = 0;  // CD audio re-syncs while playing

  bool operator==(const AudioCounters&) const = default;
};

class HostAudio {
 public:
  virtual ~HostAudio() = default;
  // Once a field: the CD levels, the field's samples and the CD audio feed.
  virtual void push_field(orv::Machine& machine) = 0;
  // Stops both voices (true) or starts them again (false).
  virtual void set_paused(bool paused) = 0;
  // Both voices' playback rate, 1 for normal speed (at most 2).
  virtual void set_rate(double ratio) = 0;
  virtual AudioCounters counters() const = 0;
};

// The sound output over FAudio, reading CD audio from disc (which must outlive it; null plays
// no CD audio); null with the reason in error ("FAudioCreate failed", "no audio output device",
// "CreateSourceVoice failed").
std::unique_ptr<HostAudio> make_audio(cd::ChdDisc* disc, std::string& error);

}  // namespace kelvarn::app

#pragma once
// The timings of one field of play, as the presenter measures them and the frame log writes them.
// Times are nanoseconds of the monotonic clock counted from the presenter's start.
#include <cstdint>

namespace kelvarn::app {

struct FrameTiming {
  uint64_t field = 0;       // the machine's field counter
  int64_t start_ns = 0;     // the step began
  int64_t game_ns = 0;      // since the previous step ended: the game's own work
  int64_t events_ns = 0;    // window, sound and pads
  int64_t present_ns = 0;   // drawing and presenting
  int64_t deadline_ns = 0;  // the field deadline waited for
  int64_t wake_ns = 0;      // the wait ended
  int64_t late_ns = 0;      // wake minus deadline (0 with the beam)
  int64_t interval_ns = 0;  // wake minus the previous wake
  bool resync = false;      // the field clock was re-based, or a beam stall was seen
  int64_t shown_ns = 0;     // the present
  int64_t spin_ns = 0;      // spinning before the present, or waiting for flips with the beam
  int32_t missed = 0;       // the deferred present came late; with the beam, refreshes missed
  int32_t presents = 0;
  int32_t lock = 0;         // beam: refreshes a field of the integer lock, 0 when fractional
  double phase = 0;         // beam: phase of the field's first present
  double span = 0;          // beam: largest span of the field's presents
  bool restart = false;     // beam: a present restarted the field
  uint32_t audio_q = 0;     // beam: sound buffers queued at the end of the field
};

}  // namespace kelvarn::app

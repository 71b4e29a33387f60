#pragma once
// The CRT beam's clock: with the CRT version's rolling beam on a fast display, every display
// refresh gets a picture and the display paces the fields. The refreshes are counted on a
// fractional refresh clock; once the flips are measured, a field of nearly a whole number of
// refreshes is locked to it and the sound output's rate bent to keep pace.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_timing.h"
#include "app/host_audio.h"
#include "app/presenter_clock.h"
#include "gfx/renderer.h"

namespace kelvarn::app {

struct BeamEpisode {
  uint64_t field = 0;
  int32_t missed = 0;
  bool stall = false;
  bool operator==(const BeamEpisode&) const = default;
};

// The renderer's record of a beam position, for the run harness's CRT pictures.
gfx::BeamTiming to_beam_timing(double phase, double span, int32_t refreshes, bool restart);

class CrtBeam {
 public:
  // display is the presenter's record; on_off runs when the beam goes off (the presenter's
  // return to its own pacing).
  CrtBeam(gfx::Renderer& renderer, HostAudio* audio, PresenterClock& clock, int64_t origin,
          gfx::DisplayParams& display, std::function<void()> on_off);

  // Starts the beam on a display of refresh_hz (0 when unknown).
  void start(double refresh_hz);
  // Field start: true when the field is to be drawn (its first present's timing is set).
  bool field_start(FrameTiming& timing, uint64_t field);
  // Field end: the field's further presents, the bookkeeping and the lock check.
  void field_end(FrameTiming& timing, bool drawn, bool presented);
  void beam_off(const std::string& reason);
  void set_sound_rate(double x);
  void add_beam_episode(uint64_t field, int32_t missed, bool stall);

  bool active = false;
  bool lock_decided = false;
  double refreshes_per_field = 4;
  double field_start_pos = 0;
  double next_refresh = 0;
  double last_phase = 0;
  bool first_field = true;
  bool locked = false;
  bool restart = false;
  bool restarted = false;
  int32_t extra_refreshes = 0;
  int32_t refreshes_in_field = 0;
  uint64_t beam_fields = 0;
  uint64_t refreshes_presented = 0;
  uint64_t missed_refreshes = 0;
  uint64_t long_fields = 0;
  uint64_t late_starts = 0;
  uint64_t restarts = 0;
  double mode_period = 0;
  std::array<int64_t, 240> flip_ring{};
  uint64_t ring_index = 0;
  uint64_t flips_measured = 0;
  double median_flip = 0;
  int64_t flip_origin;
  uint64_t presents = 0;
  int64_t last_flip = -1;
  uint64_t presents_at_last_flip = 0;
  double refresh_count = 0;
  int64_t rate_start_flip = -1;
  double rate_start_refreshes = 0;
  double measured_period = 0;
  uint64_t lock_checks = 0;
  uint64_t stalls = 0;
  uint64_t refreshes_600 = 0;
  uint64_t missed_600 = 0;
  bool flip_seen = false;
  int64_t flip_wait_ns = 0;
  int64_t first_flip = -1;
  std::vector<int64_t> spacings;
  uint64_t after_flips = 0, after_missed = 0, after_fields = 0, after_long_base = 0;
  int64_t after_first_start = -1, after_last_start = -1;
  bool after_started = false;
  int32_t lock_refreshes = 0;
  int32_t output_state = -1;
  std::string lock_note;
  double sound_rate = 1.0;
  int64_t measure_start_flip = -1;
  uint64_t measure_start_check = 0;
  uint64_t measure_late = 0, measure_restarts = 0;
  uint64_t rate_field = 0;
  double fields_per_second = 0, refreshes_per_second = 0;
  double measure_start_refreshes = 0;
  uint64_t current_field = 0;
  uint64_t beam_off_field = 0;
  AudioCounters audio_at_rate;
  std::vector<BeamEpisode> episodes;
  uint64_t episode_count = 0;

 private:
  bool more_refreshes() const;
  void count_refresh_in_field();
  gfx::BeamTiming present_step(FrameTiming& timing);
  void note_flip(FrameTiming& timing);
  void check_beam_lock(FrameTiming& timing);
  void start_check(uint64_t n);
  void sound_rate_measure(FrameTiming& timing, uint64_t n);
  int64_t now() { return clock_.now_ns() - flip_origin; }

  gfx::Renderer& renderer_;
  HostAudio* audio_;
  PresenterClock& clock_;
  gfx::DisplayParams& display_;
  std::function<void()> on_off_;
};

}  // namespace kelvarn::app

/*
 * Keeps a clock counted in display refreshes and decides from it how many refreshes each field is
 * shown for. For each field the caller runs field_start, draws and presents when told to, then
 * runs field_end, which redraws the beam until no further whole refresh fits in the field. The
 * wait for a flip ahead of a present yields a time; its spacing from the last one shows missed
 * refreshes and, through the median, the display's true rate. That rate decides once whether
 * fields are locked to a whole number of refreshes, and the sound rate then follows.
 */
#include "app/crt_beam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvarn::app {

namespace {

constexpr double kFieldNs = 16'683'333.333333334;
constexpr double kPeriod240Hz = 4'166'666.6666666665;
// In refreshes: absorbs the rounding of the summed field starts, so that a refresh ending exactly
// with its field is not lost.
constexpr double kEdge = 1e-9;
constexpr int64_t kStallNs = 100'000'000;
constexpr double kLongGapNs = 25'025'000;
constexpr uint64_t kAfterField = 600;
constexpr size_t kSpacingsKept = 2'000'000;
constexpr size_t kEpisodesKept = 32;
constexpr uint64_t kFlipsForCheck = 120;

// Round to nearest, halves away from zero.
int64_t round_away(double x) { return int64_t(std::llround(x)); }

}  // namespace

gfx::BeamTiming to_beam_timing(double phase, double span, int32_t refreshes, bool restart) {
  return {float(phase), float(span), restart, refreshes};
}

CrtBeam::CrtBeam(gfx::Renderer& renderer, HostAudio* audio, PresenterClock& clock, int64_t origin,
                 gfx::DisplayParams& display, std::function<void()> on_off)
    : flip_origin(origin), renderer_(renderer), audio_(audio), clock_(clock), display_(display),
      on_off_(std::move(on_off)) {}

// With an unknown mode rate the beam starts as if at 240 Hz, but mode_period stays 0, so no
// refresh counts as missed until a flip median exists.
void CrtBeam::start(double refresh_hz) {
  mode_period = refresh_hz > 0 ? 1e9 / refresh_hz : 0;
  const double p = mode_period > 0 ? mode_period : kPeriod240Hz;
  refreshes_per_field = kFieldNs / p;
  active = true;
  display_.refreshes_per_field = float(refreshes_per_field);
  flip_ring.fill(0);
}

// Tests whether the next refresh ends within the field. At 2.5 refreshes a field, fields start at
// 0, 2.5 and 5: the first takes refreshes 0 and 1, the second 2, 3 and 4.
bool CrtBeam::more_refreshes() const {
  return field_start_pos + refreshes_per_field + kEdge >= next_refresh + 1;
}

void CrtBeam::count_refresh_in_field() {
  refreshes_in_field += 1;
  if (refreshes_in_field == int32_t(std::floor(refreshes_per_field)) + 1) long_fields += 1;
}

bool CrtBeam::field_start(FrameTiming& timing, uint64_t field) {
  current_field = field;
  flip_seen = false;
  flip_wait_ns = 0;
  first_flip = -1;
  const double x = next_refresh;
  if (first_field) {
    field_start_pos = x;
    first_field = false;
  } else {
    field_start_pos += refreshes_per_field;
  }
  // A locked field starts on a whole refresh at phase 0; if the clock has run past the start, as
  // after a skipped refresh, the field moves up to it.
  if (locked && x > field_start_pos) {
    field_start_pos = x;
    late_starts += 1;
  }
  beam_fields += 1;
  refreshes_in_field = 0;
  restarted = false;
  const bool drawn = field_start_pos + refreshes_per_field + kEdge >= x + 1;
  if (drawn) renderer_.set_beam_timing(present_step(timing));
  return drawn;
}

gfx::BeamTiming CrtBeam::present_step(FrameTiming& timing) {
  // Must come first: a late flip changes the extra refreshes, the restart mark or the field's
  // start, from which phase and span are then taken. One extra refresh gives span 2 and moves
  // next_refresh on by 2.
  note_flip(timing);
  const double phase = next_refresh - field_start_pos;
  const int32_t span = extra_refreshes + 1;
  const uint64_t n = refreshes_presented;
  const bool mark = restart;
  next_refresh += span;
  extra_refreshes = 0;
  restart = false;
  last_phase = phase;
  refreshes_presented = n + 1;
  count_refresh_in_field();
  if (timing.span == 0) timing.phase = phase;
  timing.span = std::max(timing.span, double(span));
  return {float(phase), float(span), mark, int32_t(n)};
}

void CrtBeam::field_end(FrameTiming& timing, bool drawn, bool presented) {
  timing.shown_ns = now();
  if (drawn && presented) {
    presents += 1;
    timing.presents = 1;
    while (more_refreshes()) {
      const gfx::BeamTiming beam = present_step(timing);
      std::string error;
      if (!renderer_.redraw_beam(beam, error)) break;
      presents += 1;
      timing.presents += 1;
    }
  }
  // Refreshes without a picture, after a failed or skipped present, still pass on the clock;
  // otherwise the next field would inherit them.
  if (more_refreshes()) {
    int32_t step = extra_refreshes + 1;
    do {
      last_phase = next_refresh - field_start_pos;
      next_refresh += step;
      step = 1;
      refreshes_presented += 1;
      count_refresh_in_field();
    } while (more_refreshes());
    extra_refreshes = 0;
    restart = false;
  }
  timing.spin_ns = flip_wait_ns;
  timing.lock = lock_refreshes;
  timing.restart = timing.restart || restarted;
  if (audio_) timing.audio_q = audio_->counters().queued;
  const bool seen = flip_seen;
  check_beam_lock(timing);
  // Without a flip nothing paced this field, so sleep out its nominal length.
  if (active && !seen) {
    const int64_t until = timing.start_ns + int64_t(kFieldNs);
    clock_.sleep_ns(until - now());
  }
}

void CrtBeam::note_flip(FrameTiming& timing) {
  const int64_t before = now();
  uint64_t time = 0;
  bool waited = false;
  if (!renderer_.wait_frame(time, waited) || !waited) return;
  const int64_t t = int64_t(time) - flip_origin;
  flip_seen = true;
  if (t - before > 0) flip_wait_ns += t - before;
  if (first_flip == -1) first_flip = t;
  if (last_flip >= 0) {
    const uint64_t np = presents - presents_at_last_flip;
    const int64_t d = t - last_flip;
    const double o = median_flip > 0 ? median_flip : mode_period;
    // After a stall the field starts over at the next refresh instead of catching up.
    // refresh_count leaves the gap out, so both rate measurements begin anew, here through
    // rate_start_flip and in sound_rate_measure through resync.
    if (d > kStallNs) {
      field_start_pos = next_refresh;
      extra_refreshes = 0;
      refreshes_in_field = 0;
      restart = false;
      restarted = true;
      stalls += 1;
      timing.resync = true;
      rate_start_flip = -1;
      const int64_t missed = o > 0 ? std::max<int64_t>(0, round_away(double(d) / o) - int64_t(np)) : 0;
      add_beam_episode(current_field, int32_t(std::min<int64_t>(missed, INT32_MAX)), true);
    } else if (np != 0) {
      // Refreshes elapsed less presents made: 8.4 ms at a 4.1667 ms period rounds to 2, and with
      // one present 1 was missed. An early flip gives 0.
      const int64_t k = o > 0 ? std::max<int64_t>(0, round_away(double(d) / o) - int64_t(np)) : 0;
      if (k > 0) {
        missed_refreshes += uint64_t(k);
        // Unlocked, the next present spans the missed refreshes. Locked, a single miss is spanned
        // with a restart mark; more of them leave the clock alone if only the field's first
        // refresh was out, and otherwise start the field again at phase 0 for its full count.
        if (!locked) {
          extra_refreshes += int32_t(k);
        } else if (k == 1) {
          extra_refreshes = 1;
          restart = true;
        } else if (refreshes_in_field == 1 && last_phase == 0) {
          extra_refreshes = 0;
          restart = false;
        } else {
          restarts += 1;
          field_start_pos = next_refresh;
          extra_refreshes = 0;
          refreshes_in_field = 0;
          restart = false;
          restarted = true;
        }
        timing.missed += int32_t(k);
        add_beam_episode(current_field, int32_t(k), false);
        if (double(d) > kLongGapNs) {
          stalls += 1;
        } else if (lock_checks >= 601 && lock_checks <= 1200) {
          missed_600 += uint64_t(k);
        }
      }
      if (current_field >= kAfterField) {
        after_flips += np;
        after_missed += uint64_t(k);
      }
      refresh_count += double(np) + double(k);
      // Only a spacing with a single present measures one period; one with a miss goes in too, but
      // the median shrugs off such outliers.
      if (np == 1) {
        flip_ring[ring_index] = d;
        ring_index = (ring_index + 1) % flip_ring.size();
        flips_measured += 1;
        if (flips_measured % 60 == 0 || flips_measured == 120) {
          const size_t count = std::min<uint64_t>(flip_ring.size(), flips_measured);
          std::vector<int64_t> sorted(flip_ring.begin(), flip_ring.begin() + count);
          std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.end());
          median_flip = double(sorted[count / 2]);
        }
        if (current_field >= kAfterField && spacings.size() < kSpacingsKept) spacings.push_back(d);
      }
      if (lock_decided) {
        if (rate_start_flip < 0) {
          rate_start_refreshes = refresh_count;
          rate_start_flip = t;
        } else if (refresh_count - rate_start_refreshes >= 1e10 / std::max(1e6, o)) {
          measured_period = double(t - rate_start_flip) / (refresh_count - rate_start_refreshes);
          rate_start_refreshes = refresh_count;
          rate_start_flip = t;
        }
      }
    }
  }
  last_flip = t;
  presents_at_last_flip = presents;
}

void CrtBeam::check_beam_lock(FrameTiming& timing) {
  const uint64_t n = ++lock_checks;
  if (n >= 601 && n <= 1200) refreshes_600 += uint64_t(timing.presents);
  if (current_field >= kAfterField) {
    if (!after_started) {
      after_long_base = long_fields;
      after_first_start = timing.start_ns;
      after_started = true;
    }
    after_fields += 1;
    after_last_start = timing.start_ns;
  }
  if (!lock_decided) {
    start_check(n);
    // beam_off has zeroed the display's value; going on would send refreshes_per_field to it
    // again.
    if (!active) return;
  }
  if (lock_refreshes > 0 && rate_field == 0 && n >= 600 && flip_seen) sound_rate_measure(timing, n);
  if (measured_period > 0 && !locked) refreshes_per_field = kFieldNs / measured_period;
  // Compared as float, the stored type: as double, a fraction that float cannot hold would differ
  // in every field and resend the display settings.
  if (float(refreshes_per_field) != display_.refreshes_per_field) {
    display_.refreshes_per_field = float(refreshes_per_field);
    renderer_.set_display(display_);
  }
  // Judged once, at the end of the window: with 2400 refreshes presented, 48 misses are tolerated
  // and 49 turn the beam off.
  if (n == 1200 && missed_600 * 50 > refreshes_600) {
    char reason[160];
    std::snprintf(reason, sizeof reason, "missed %llu of %llu refreshes over 600 fields (over 2%%)",
                  (unsigned long long)missed_600, (unsigned long long)refreshes_600);
    beam_off(reason);
  }
}

void CrtBeam::start_check(uint64_t n) {
  if (flips_measured >= kFlipsForCheck) {
    lock_decided = true;
    const double m = mode_period;
    const double e = median_flip;
    const double mode_hz = m > 0 ? 1e9 / m : 0;
    // A flip median of 0 measures nothing: the display did not pace the presents.
    if (e <= 0) {
      beam_off("the display does not pace the presents (no flip seen)");
      return;
    }
    const double r = kFieldNs / e;
    // The mode's rate is known only to a whole Hz; allow for that rounding.
    const double tolerance = m > 0 ? 0.005 + 0.5 / std::round(mode_hz) : 0;
    if ((m > 0 && std::fabs(e - m) / m >= tolerance) || r < 1.9) {
      char reason[200];
      std::snprintf(reason, sizeof reason, "the display flips at %.3f Hz (mode %.3f Hz): %s", 1e9 / e, mode_hz,
                    r < 1.9 ? "under 2 refreshes a field (120 Hz or more needed)"
                            : "not the mode's rate (vsync off?)");
      beam_off(reason);
      return;
    }
    if (!locked) refreshes_per_field = r;
    std::printf("play: crt beam: %.3f Hz (mode %.3f Hz), %.4f refreshes a field", 1e9 / e, mode_hz, r);
    const int32_t f = int32_t(std::llround(r < 1e6 ? r : 1e6));
    // 240 Hz gives r = 4.004, 0.1% from 4, so it locks: 60 fields a second and a sound rate of
    // 1.001. 165 Hz gives 2.753, 8.2% from 3, and stays fractional.
    if (f >= 2 && std::fabs(r / f - 1) < 0.003) {
      lock_refreshes = f;
      first_field = true;
      locked = true;
      extra_refreshes = 0;
      restart = false;
      refreshes_per_field = f;
      set_sound_rate(r / f);
      std::printf(": locked at %d a field (%.4f fields a second, %+.3f%%; sound rate %.5f until measured)\n", f,
                  1e9 / (f * e), (r / f - 1) * 100, sound_rate);
    } else {
      const double a = f < 2 ? 1 : std::fabs(r / f - 1);
      char note[160];
      std::snprintf(note, sizeof note, "%.4f refreshes a field is %.1f%% from %d, over the %.1f%% bound", r, a * 100,
                    std::max(f, 2), 0.3);
      lock_note = note;
      std::printf(": not locked, %s: the fractional clock (fields at 59.94 a second)\n", note);
    }
    output_state = renderer_.output_hdr_state();
    if (output_state == 1) {
      std::printf(
          "play: crt beam: this display outputs HDR (Windows HDR is on): SDR is mapped into it and Auto HDR may "
          "remap it, so the beam's light no longer adds up row by row; turn HDR off for this display for the beam "
          "(G-Sync may stay on)\n");
    }
    return;
  }
  if (n >= 600) beam_off("the display does not pace the presents (no flip seen)");
}

void CrtBeam::sound_rate_measure(FrameTiming& timing, uint64_t n) {
  // The window must be undisturbed: a stall, late start or restart gives a field extra time, so it
  // begins the window anew.
  if (measure_start_flip < 0 || timing.resync || late_starts != measure_late || restarts != measure_restarts) {
    measure_start_flip = last_flip;
    measure_start_refreshes = refresh_count;
    measure_late = late_starts;
    measure_restarts = restarts;
    measure_start_check = n;
    return;
  }
  if (n - measure_start_check >= 1200 && last_flip > measure_start_flip) {
    const double dt = double(last_flip - measure_start_flip);
    fields_per_second = double(n - measure_start_check) * 1e9 / dt;
    refreshes_per_second = (refresh_count - measure_start_refreshes) * 1e9 / dt;
    // 1200 fields in 20 s are 60 a second, which gives 1.001. Setting rate_field ends the
    // measuring.
    set_sound_rate(fields_per_second * kFieldNs / 1e9);
    rate_field = current_field;
    if (audio_) audio_at_rate = audio_->counters();
    std::printf(
        "play: crt beam: %.4f fields a second against %.3f refreshes a second measured over the same %llu fields: "
        "sound rate %.5f\n",
        fields_per_second, refreshes_per_second, 1200ULL, sound_rate);
  }
}

void CrtBeam::beam_off(const std::string& reason) {
  std::fprintf(stderr, "play: crt_beam off: %s\n", reason.c_str());
  beam_off_field = std::max<uint64_t>(current_field, 1);
  set_sound_rate(1.0);
  active = false;
  display_.refreshes_per_field = 0;
  renderer_.set_display(display_);
  // Last, so that the callback finds the beam inactive and the display record already reset.
  on_off_();
}

void CrtBeam::set_sound_rate(double x) {
  // The same 0.3% bound as the lock's, so a locked ratio passes unchanged and a stray measurement
  // cannot bend the sound further.
  const double r = std::clamp(x, 0.997, 1.003);
  if (r == sound_rate) return;
  sound_rate = r;
  if (audio_) audio_->set_rate(r);
}

void CrtBeam::add_beam_episode(uint64_t field, int32_t missed, bool stall) {
  episode_count += 1;
  if (episodes.size() < kEpisodesKept) episodes.push_back({field, missed, stall});
}

}  // namespace kelvarn::app

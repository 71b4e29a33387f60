/*
 * Turns the counters gathered during play into the text printed at exit. exit_report appends the
 * beam, sliver scan, GPU time and slow field sections in that order, each only when it has
 * something to show, so the result can be empty. It reads the presenter and changes nothing;
 * sorting is done on copies.
 */
#include "app/presenter_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "app/presenter.h"

namespace kelvarn::app {

namespace {

using ull = unsigned long long;

// One call adds at most 511 characters and cuts off the rest, so lists of unknown length are
// appended entry by entry. The attribute has the compiler check the arguments against the format.
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

// The entry at q of a sorted list, the index truncated and capped at the last entry.
template <typename T>
T at_quantile(const std::vector<T>& sorted, double q) {
  // The list must not be empty, or size() - 1 wraps around. Of 10 entries, 0.5 picks index 5 and
  // 0.99 picks index 9, without interpolation.
  const size_t index = size_t(double(sorted.size()) * q);
  return sorted[std::min(index, sorted.size() - 1)];
}

const char* output_name(int32_t state) { return state == 1 ? "HDR" : state == 0 ? "SDR" : "unknown"; }

void beam_report(std::string& out, const CrtBeam& b, const AudioCounters* audio) {
  // The measured period is preferred, then the median flip, then the display mode's. Periods are
  // in nanoseconds, so 1e9 / k gives Hz.
  const double k = b.measured_period > 0 ? b.measured_period
                   : b.median_flip > 0   ? b.median_flip
                                         : b.mode_period;
  appendf(out,
          "play: crt beam: %.3f Hz measured (mode %.3f Hz), %.4f refreshes a field; %llu fields, %llu refreshes "
          "presented, missed refreshes %llu, stalls %llu, 5-refresh fields %llu\n",
          k > 0 ? 1e9 / k : 0.0, b.mode_period > 0 ? 1e9 / b.mode_period : 0.0, b.refreshes_per_field,
          ull(b.beam_fields), ull(b.refreshes_presented), ull(b.missed_refreshes), ull(b.stalls), ull(b.long_fields));
  // Both branches leave the line open; the sound rate and the beam-off field follow on it, up to
  // the newline below.
  if (b.lock_refreshes < 1) {
    appendf(out, "play: crt beam lock: fractional (%s); output %s; ",
            b.lock_note.empty() ? "no start check" : b.lock_note.c_str(), output_name(b.output_state));
  } else {
    appendf(out, "play: crt beam lock: locked at %d refreshes a field (fields started a refresh late %llu); output %s; ",
            b.lock_refreshes, ull(b.late_starts), output_name(b.output_state));
  }
  // A rate_field of 0 means the rate was not measured. The 1200 is written out here, not read from
  // the beam.
  if (b.rate_field != 0) {
    appendf(out, "sound rate %.5f, measured %.4f fields/s against %.3f refreshes/s over the same %llu fields, set at field %llu",
            b.sound_rate, b.fields_per_second, b.refreshes_per_second, 1200ULL, ull(b.rate_field));
  } else {
    appendf(out, "sound rate %.5f (not measured)", b.sound_rate);
  }
  if (b.beam_off_field != 0) appendf(out, "; beam off at field %llu", ull(b.beam_off_field));
  out += "\n";

  appendf(out, "play: crt beam episodes %llu (fields started again %llu):", ull(b.episode_count), ull(b.restarts));
  // Each entry is the field and its missed refreshes, as in " 812:3(stall)".
  for (const BeamEpisode& e : b.episodes) appendf(out, " %llu:%d%s", ull(e.field), e.missed, e.stall ? "(stall)" : "");
  // The count can exceed the episodes kept: 70 counted with 64 kept ends in "... 6 more".
  if (b.episode_count > b.episodes.size()) appendf(out, " ... %llu more", ull(b.episode_count - b.episodes.size()));
  out += "\n";

  if (audio) {
    // The counters as they stood when the rate was set, printed beside those at exit to show how
    // the queue moved.
    const AudioCounters& r = b.audio_at_rate;
    appendf(out,
            "play: crt beam sound: driver buffers queued %u at the rate's field, %u at exit; dropped %llu (%llu at "
            "the rate's field), found empty %llu (%llu at the rate's field), CD-DA sectors queued %u at exit, CD-DA "
            "flushes while playing %llu\n",
            r.queued, audio->queued, ull(audio->dropped), ull(r.dropped), ull(audio->found_empty), ull(r.found_empty),
            audio->cdda_queued, ull(audio->cdda_flushes));
  }

  // A rate needs two starts that lie apart, which also keeps the divisor above zero. N starts span
  // N - 1 fields: 601 starts over 10.01 s are 600 / 10.01 = 59.94 fields/s.
  if (b.after_fields > 1 && b.after_first_start < b.after_last_start) {
    std::vector<int64_t> sorted = b.spacings;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    // at_quantile cannot take an empty list, so without spacings the figures are 0.
    const double p50 = n ? double(at_quantile(sorted, 0.5)) / 1e6 : 0;
    const double p99 = n ? double(at_quantile(sorted, 0.99)) / 1e6 : 0;
    const double max = n ? double(sorted.back()) / 1e6 : 0;
    // The share is of flips and misses together: 995 flips and 5 missed give 0.5%.
    const double missed =
        b.after_flips == 0 ? 0 : double(b.after_missed) * 100 / double(b.after_flips + b.after_missed);
    appendf(out,
            "play: crt beam after field 600: %.4f fields/s over %llu fields, 5-refresh fields %llu; flips %llu, "
            "missed refreshes %llu (%.3f%%); single-refresh flip spacing (%zu) p50 %.3f p99 %.3f max %.3f ms\n",
            double(b.after_fields - 1) * 1e9 / double(b.after_last_start - b.after_first_start), ull(b.after_fields),
            ull(b.long_fields - b.after_long_base), ull(b.after_flips), ull(b.after_missed), missed, n, p50, p99,
            max);
  }
}

// times must hold at least one entry, which both callers check first.
void gpu_line(std::string& out, const char* head, const std::vector<double>& times) {
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  out += head;
  appendf(out, " (%zu): median %.2f p95 %.2f p99 %.2f max %.2f ms\n", sorted.size(), at_quantile(sorted, 0.5),
          at_quantile(sorted, 0.95), at_quantile(sorted, 0.99), sorted.back());
}

}  // namespace

std::string exit_report(const Presenter& p, const AudioCounters* audio_now, const gfx::SliverCounters& sliver) {
  std::string out;
  // beam_requested stays set after the beam goes off, so a beam that ran for part of the play is
  // still reported.
  if (p.beam_requested && p.beam().beam_fields > 0) beam_report(out, p.beam(), audio_now);
  if (sliver.scans != 0) {
    appendf(out,
            "play: sliver scan of the 3D pictures (%llu): crack pixels %llu (sky %llu, farther surface %llu), "
            "pictures with any %llu, most in one %llu\n",
            ull(sliver.scans), ull(sliver.first_sum + sliver.second_sum), ull(sliver.first_sum),
            ull(sliver.second_sum), ull(sliver.nonzero_scans), ull(sliver.largest_sum));
  }
  // Filled only when a frame log was kept, so other runs print no GPU lines.
  if (!p.gpu_times.empty()) {
    appendf(out, "play: output %d x %d pixels\n", p.output_width, p.output_height);
    gpu_line(out, "play: GPU time of the scaled pictures from field 100", p.gpu_times);
    if (!p.gpu_times_from.empty()) {
      char head[64];
      // The text is 26 characters and the largest number has 20 digits, so 64 is enough.
      std::snprintf(head, sizeof head, "play: GPU time from field %llu", ull(p.gpu_from));
      gpu_line(out, head, p.gpu_times_from);
    }
  }
  if (!p.slow_fields.empty()) {
    // Recording stops at 64 fields, so the count printed here stops there too.
    appendf(out, "play: fields with a picture over 5 ms on the GPU (%zu, first 64):", p.slow_fields.size());
    for (uint64_t field : p.slow_fields) appendf(out, " %llu", ull(field));
    out += "\n";
  }
  return out;
}

}  // namespace kelvarn::app

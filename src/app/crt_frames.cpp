/*
 * Turns captured fields into the PPM pictures a CRT would show. draw opens each field on the beam
 * clock, then takes refreshes from it until the field has no more, rendering and writing one
 * picture for each; without beam phases it writes a single picture. The clock and the previous
 * picture carry over only between consecutive field numbers, so fields must be drawn in order, and
 * a gap starts the beam afresh.
 */
#include "app/crt_frames.h"

#include <cmath>
#include <cstdio>

#include "app/crt_beam.h"
#include "app/trace_output.h"

namespace kelvarn::app {

namespace {

constexpr float kBeamDecay = 0.3f;

float nearest(float v) { return std::floor(v + 0.5f); }

}  // namespace

void BeamClock::open_field(double phases, bool continued) {
  if (!continued) {
    *this = BeamClock{};
    per_field_ = phases;
    locked_ = phases >= 2 && phases == std::floor(phases);
  }
  // A fresh clock starts its field at next_, which is zero; a continued one moves on by the length
  // fixed when the beam started, whatever phases says now.
  if (restart_) {
    start_ = next_;
    restart_ = false;
  } else {
    start_ += per_field_;
  }
  // A missed refresh can carry a locked beam past the field's end. With 4 refreshes a field and
  // the last one missed, next_ is 5 while start_ is 4; moving start_ to 5 gives the new field its
  // full four.
  if (locked_ && next_ > start_) start_ = next_;
  missed_ = false;
}

bool BeamClock::next_refresh(int32_t miss, BeamRefresh& out) {
  // A refresh belongs to this field only if it ends within it. At 2.5 a field, the first field
  // gets two refreshes and the second three, at phases -0.5, 0.5 and 1.5. The small margin absorbs
  // rounding in the summed fractions.
  if (!(next_ + 1 <= start_ + per_field_ + 1e-9)) return false;
  if (miss > 0 && ++refreshes_ % uint64_t(miss) == 0) {
    // A locked beam misses one refresh and marks the restart; a free one falls further behind.
    if (locked_) {
      missed_count_ = 1;
      missed_ = true;
    } else {
      ++missed_count_;
    }
  }
  // A miss is not a call without a picture: this refresh simply covers two periods, and next_
  // moves on by both.
  out = {next_ - start_, double(missed_count_ + 1), sequence_, missed_};
  next_ += out.span;
  missed_count_ = 0;
  missed_ = false;
  ++sequence_;
  return true;
}

CrtFrames::CrtFrames(const PictureOptions& options, std::filesystem::path folder)
    : options_(options), folder_(std::move(folder)) {}

void CrtFrames::draw(gfx::Renderer& renderer, uint64_t field, const gfx::RgbPicture& picture, int32_t source_width,
                     int32_t source_height, int32_t console_width, OutputLosses& losses) {
  const int32_t out_height = options_.crt_output;
  const int32_t out_width = int32_t(std::lround(out_height * options_.aspect));
  const double shape = double(source_width) * 4.0 / 3.0 / double(console_width);
  const gfx::ViewRect fit = gfx::fit_aspect({out_width, out_height, shape});
  const gfx::ViewRect placement{nearest(fit.x), nearest(fit.y), nearest(fit.width), nearest(fit.height)};
  // The sign test keeps the initial -1 from wrapping round and passing as the field before field
  // 0.
  const bool continued = last_field_ >= 0 && uint64_t(last_field_) + 1 == field;
  const gfx::RgbPicture* previous = continued ? &previous_ : nullptr;

  gfx::DisplayParams params{1, options_.crt_mask, float(options_.crt_strength) / 100.0f, 0.0f, kBeamDecay, 1.0f};
  const bool beam = options_.crt_phases > 0;
  if (beam) {
    params.refreshes_per_field = float(options_.crt_phases);
    params.beam_brightness = float(options_.crt_beam_brightness) / 100.0f;
    beam_.open_field(options_.crt_phases, continued);
  }
  BeamRefresh refresh;
  // Without a beam the loop runs once, with the default refresh of phase 0 and span 1.
  for (int32_t k = 0; beam ? beam_.next_refresh(options_.crt_miss, refresh) : k == 0; ++k) {
    const gfx::BeamTiming timing =
        to_beam_timing(refresh.phase, refresh.span, int32_t(refresh.sequence), refresh.restart);
    gfx::RgbPicture crt;
    std::string error;
    if (!renderer.read_crt_picture(picture, previous, source_width, source_height, out_width, out_height, placement,
                                   params, timing, crt, error)) {
      std::fprintf(stderr, "run: no CRT frame at field %llu: %s\n", static_cast<unsigned long long>(field),
                   error.c_str());
      break;
    }
    const std::string name = "frame_" + std::to_string(field) + (beam ? "_s" + std::to_string(k) : "_crt") + ".ppm";
    if (!gfx::write_ppm((folder_ / name).string(), crt)) losses.report(folder_ / name);
  }
  previous_ = picture;
  last_field_ = int64_t(field);
}

}  // namespace kelvarn::app

/*
 * Draws one field of the running game into picture files. take() makes the renderer on first use,
 * fetches the field's KEX1 command list and picks a drawing path by aspect, renderer and
 * resolution; the path leaves its result in one picture, which is then written as frame_F.ppm. The
 * paths for an aspect may also add to the sums of the end report or set the column count that
 * allows CRT pictures. A failure to draw is printed and leaves the field without a picture, while
 * files that cannot be written are gathered in losses_.
 */
#include "app/picture_step.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "app/centre_compare.h"
#include "gfx/widescreen_walk.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

constexpr int32_t kLargestPicture = 16384;  // lavapipe's largest image side

void no_frame(uint64_t field, const std::string& error) {
  std::fprintf(stderr, "run: no frame at field %llu: %s\n", static_cast<unsigned long long>(field), error.c_str());
}

// The renderer draws a captured frame by walking a copy of it and keeps what the walk fills in: the
// polygons it placed, the 2D commands between placements and the boxes of the commands it hid or
// drew re-clipped. Run's counts and the centre mask come from the same walk of a copy made here.
gfx::Captured3DFrame walked_copy(std::span<const uint8_t> kex1_vram, const gfx::Captured3DFrame& frame) {
  // The walk writes into the frame it is given, so it gets a copy and the caller's frame stays fit
  // for drawing. The callback does nothing because only what the walk records in the copy is
  // wanted.
  gfx::Captured3DFrame walked = gfx::copy_captured_frame(frame);
  gfx::widescreen_walk(kex1_vram, walked, gfx::kKex1CommandLimit,
                       [](gfx::Kex1Lists&, const gfx::Prim&, uint32_t, const gfx::Kex1Point(&)[4], const uint16_t*) {});
  return walked;
}

}  // namespace

PictureSeam run_picture_seam() {
  PictureSeam seam;
  seam.hooks = real_modern_hooks();
  return seam;
}

PictureStep::PictureStep(const PictureOptions& options, std::filesystem::path folder, PictureSeam seam)
    : options_(options), folder_(std::move(folder)), seam_(std::move(seam)), crt_(options, folder_) {}

bool PictureStep::make_renderer(std::string& error) {
  // On failure renderer_ stays null, so take() tries again at the next field to be drawn.
  renderer_ = seam_.make_renderer(options_.hardware, error);
  if (!renderer_) return false;
  if (options_.aspect > 0 && options_.renderer == 1) renderer_->set_widescreen(true);
  renderer_->set_depth_mode(options_.depth);
  renderer_->set_texture_filter(options_.texture_filter, options_.anisotropy);
  return true;
}

std::string PictureStep::path(const std::string& name, uint64_t field) const {
  return (folder_ / (name + std::to_string(field) + ".ppm")).string();
}

void PictureStep::write(const std::string& file, const gfx::RgbPicture& picture) {
  if (!gfx::write_ppm(file, picture)) losses_.report(file);
}

std::pair<int32_t, int32_t> PictureStep::scaled_size(int32_t columns, int32_t lines, int32_t console_width) const {
  // Resolution 0 means the console's own size, which is a scale of 1 here.
  const int32_t s = std::max(1, options_.resolution);
  if (options_.aspect > 0 && options_.height > 0) {
    // The output height sets the size of a 4:3 picture, and the width grows with the extra
    // columns. With height 2160, 432 columns and a console width of 320 this gives 2160 * 4 / 3 =
    // 2880, times 432 / 320 = 3888. Resolution and lines play no part in this case.
    const double width = double(options_.height) * 4.0 / 3.0 * double(columns) / double(console_width);
    // Capping at one more than the limit keeps the value small enough for int32_t and still too
    // large for scaled(), which then refuses it.
    return {int32_t(std::min(std::lround(width), long(kLargestPicture) + 1)), options_.height};
  }
  return {s * columns, s * lines};
}

bool PictureStep::scaled(const gfx::OrvanePicture& picture, const gfx::Kex1Frame* kex1, uint64_t key, int32_t width,
                         int32_t height, gfx::RgbPicture& out, std::string& error, const gfx::Captured3DFrame* frame) {
  if (width > kLargestPicture || height > kLargestPicture) {
    error = "picture wider than 16384";
    return false;
  }
  return renderer_->read_scaled_picture(picture, kex1, key, width, height, out, error, frame);
}

bool PictureStep::compare_wide(uint64_t field, const gfx::OrvanePicture& picture, const gfx::Kex1Frame& kex1,
                               uint64_t key, int32_t w, int32_t h, int32_t columns, const gfx::Captured3DFrame& frame,
                               gfx::RgbPicture& out, std::string& error) {
  const int32_t s = std::max(1, options_.resolution);
  // The size comes from the whole-number scale and not from options_.height, so that the centre of
  // the wide picture and the 4:3 picture match dot for dot. With s = 2, w = 320 and columns = 56
  // the wide one is 864 dots across and the narrow one 640.
  const int32_t width = s * (w + 2 * columns), height = s * h;
  if (!scaled(picture, &kex1, key, width, height, out, error, &frame)) return false;
  // The check needs the HUD at its 4:3 place, or a HUD moved outwards would count as a difference.
  // Only the copy is changed; the field's own picture in out is already drawn with the chosen HUD.
  gfx::Captured3DFrame fixed = gfx::copy_captured_frame(frame);
  fixed.hud = 1;
  gfx::RgbPicture wide, narrow;
  std::string ignored;
  // The result tells whether out was drawn, so a failed check picture still returns true. The
  // check is then skipped without being counted in compared.
  if (!scaled(picture, &kex1, key, width, height, wide, ignored, &fixed) ||
      !scaled(picture, &kex1, key, s * w, height, narrow, ignored, nullptr))
    return true;
  // The hidden boxes of the walked frame go into the comparison, which counts the masked dots
  // apart from the differing ones. Only the differing ones decide whether the centre is equal.
  const CentreDifference d = compare_centre(narrow, wide, s, columns, walked_copy(kex1.vram, fixed).hidden_boxes);
  ++sums_.compared;
  sums_.masked_changed += d.masked;
  if (d.differing == 0) {
    ++sums_.equal;
    return true;
  }
  std::printf("wide: field %llu: %llu centre dots differ from the 4:3 picture\n", static_cast<unsigned long long>(field),
              static_cast<unsigned long long>(d.differing));
  write(path("centre_wide_", field), wide);
  write(path("centre_43_", field), narrow);
  return true;
}

void PictureStep::take(orv::Machine& m) {
  const uint64_t field = m.field;
  std::string error;
  if (!renderer_ && !make_renderer(error)) return no_frame(field, error);

  gfx::Kex1Frame kex1;
  uint64_t key = 0;
  const bool has_kex1 = kex1_command_list(m, kex1, key);
  const gfx::Kex1Frame* commands = has_kex1 ? &kex1 : nullptr;
  gfx::RgbPicture picture;
  bool drawn = false;
  int32_t crt_columns = 0;  // console columns of a picture that gets CRT pictures, 0 none
  int32_t w = 0, h = 0;
  if (options_.aspect > 0) {
    const gfx::OrvanePicture orvane = make_orvane_picture(m, kex1_cache_, nullptr);
    std::tie(w, h) = gfx::display_size(orvane.kex2_regs);
    const int32_t columns = seam_.hooks.wide_columns(w, options_.aspect);
    const bool modern = options_.renderer == 1;
    gfx::Captured3DFrame frame;
    // Fills frame, so it must have run before a path reads it. It stands last in both conditions
    // below, and these ask for opposite values of modern, so it runs at most once a field.
    const auto build = [&] {
      return seam_.hooks.modern_polys(kex1.vram, orvane, w, h, columns, options_.hud, frame, &statistics_, modern);
    };
    if (modern && has_kex1 && build()) {
      const auto [width, height] = scaled_size(w + 2 * columns, h, w);
      drawn = scaled(orvane, commands, key, width, height, picture, error, &frame);
      if (drawn) {
        // Counted only after a successful draw, so the sums cover no picture that is missing.
        const gfx::Captured3DFrame walked = walked_copy(kex1.vram, frame);
        sums_.commands_between += uint64_t(int64_t(walked.renderer_count));
        for (const gfx::ModernPolygon& polygon : walked.polygons) sums_.polygons_drawn += polygon.seen;
      }
      crt_columns = w + 2 * columns;
    } else if (!modern && columns > 0 && has_kex1 && build()) {
      // Leaves crt_columns at 0, so this path makes no CRT pictures.
      drawn = compare_wide(field, orvane, kex1, key, w, h, columns, frame, picture, error);
    } else {
      // Reached without a command list, when build() finds nothing to widen, or when the exact
      // renderer has no columns to add. The modern renderer is given the menu polygons before the
      // draw, and the picture keeps the console's width.
      if (modern && has_kex1) {
        seam_.hooks.menu_polys(kex1.vram, menu_polygons_);
        renderer_->set_modern_polygons(menu_polygons_);
      }
      const auto [width, height] = scaled_size(w, h, w);
      drawn = scaled(orvane, commands, key, width, height, picture, error, nullptr);
      crt_columns = w;
    }
  } else if (options_.resolution >= 1) {
    const gfx::OrvanePicture orvane = make_orvane_picture(m, kex1_cache_, nullptr);
    std::tie(w, h) = gfx::display_size(orvane.kex2_regs);
    drawn = scaled(orvane, commands, key, options_.resolution * w, options_.resolution * h, picture, error, nullptr);
  } else {
    // The exact picture takes its KEX1 layer through make_orvane_picture, which is given the
    // renderer here; the other paths pass null and hand the command list to scaled().
    drawn = renderer_->read_picture(make_orvane_picture(m, kex1_cache_, renderer_.get()), picture, error);
  }
  if (!drawn) return no_frame(field, error);
  write(path("frame_", field), picture);
  // Needs the picture just drawn and its console size. With no aspect crt_columns is still 0, so
  // the CRT display has no effect then.
  if (options_.display == 1 && crt_columns > 0) crt_.draw(*renderer_, field, picture, crt_columns, h, w, losses_);
}

}  // namespace kelvarn::app

// The scaled (HD) picture: the scaled KEX1 layer redrawn from its command table at the output resolution
// (or kept from the last picture), under the field's KEX2 planes composed directly at the output resolution
// by "kex2x ps" into "scaled KEX2 display", and read back. A captured frame widens the picture by its extra
// columns on each side ("kex2w ps"); the "c" variants read the sprites' true colours from the colour layer.
#include <optional>
#include <string>
#include <vector>

#include "gfx/kex1_layer_key.h"
#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

// The largest side of a 2D image on the device.
constexpr int32_t kMaxImageSide = 16384;

}  // namespace

void VulkanRenderer::draw_scaled_picture(rhi::CommandList& list, const OrvanePicture& picture, const Kex1Frame* kex1,
                                         uint64_t kex1_key, int32_t output_width, int32_t output_height,
                                         const Captured3DFrame* frame3d) {
  const auto [width, height] = display_size(picture.kex2_regs);
  const int32_t extra = frame3d != nullptr ? frame3d->extra_columns : 0;
  const int32_t native_width = width + 2 * extra;
  // The chunk buffer must stay within what one binding reaches.
  const ScaleInfo scale = scale_info(native_width, height, output_width, output_height,
                                     device_->caps().maxStorageBufferRange / sizeof(Chunk));
  // The walk fills the capture's renderer fields, so it walks a copy, made for this display's width.
  std::optional<Captured3DFrame> capture;
  if (frame3d != nullptr) {
    capture = copy_captured_frame(*frame3d);
    capture->width = width;
  }
  Captured3DFrame* wide = capture ? &*capture : nullptr;
  upload_kex2(list, picture);
  // A filtered layer takes its colours from colour RAM and the sprite registers: a change there redraws it.
  if (texture_filter_ != 0) kex1_key ^= kex1_layer_colour_hash(picture.kex2_cram, picture.kex2_regs);
  const bool layer = draw_scaled_kex1(list, kex1, kex1_key, scale, wide);
  const bool colour = layer && colour_layer_on_;
  if (layer) list.use(*scaled_kex1_framebuffer_, rhi::UseSampled, -1);
  if (colour_layer_) list.use(*colour_layer_, rhi::UseSampled, -1);
  ensure_display_target(*device_, *descriptors_, 3, scaled_display_, output_width, output_height,
                        "scaled KEX2 display", "scaled display readback");
  if (wide != nullptr) upload_hud_grid(list, *wide);
  const uint32_t heap = descriptors_->heapIndex();
  std::vector<uint32_t> frame = {layer ? 1u : 0u,
                                 heap + 2,
                                 uint32_t(output_width),
                                 uint32_t(output_height),
                                 uint32_t(native_width),
                                 uint32_t(height),
                                 layer ? uint32_t(scaled_kex1_width_) : 0,
                                 layer ? uint32_t(scaled_kex1_height_) : 0};
  if (wide != nullptr)
    frame.insert(frame.end(), {uint32_t(extra), uint32_t(width), uint32_t(wide->planes_over_sprites),
                               uint32_t(wide->hud)});
  if (colour) frame.insert(frame.end(), {heap + 5, plane_filter_on_ ? 1u : 0u});
  rhi::Pipeline& pipeline = wide != nullptr ? (colour ? *kex2wc_ : *kex2w_) : (colour ? *kex2xc_ : *kex2x_);
  draw_kex2_pass(list, scaled_display_, pipeline, frame.data(), uint32_t(frame.size()),
                 wide != nullptr ? hud_grid_.get() : nullptr);
}

bool VulkanRenderer::read_scaled_picture(const OrvanePicture& picture, const Kex1Frame* kex1, uint64_t kex1_key,
                                         int32_t width, int32_t height, RgbPicture& out, std::string& error,
                                         const Captured3DFrame* frame3d) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    error = "read_scaled_picture: size " + std::to_string(width) + "x" + std::to_string(height) + " is not valid";
    return false;
  }
  if (picture.kex2_regs == nullptr || picture.kex2_vram == nullptr || picture.kex2_cram == nullptr) {
    error = "read_scaled_picture: the picture has no KEX2 memory";
    return false;
  }
  if (std::string why = captured_frame_error("read_scaled_picture", frame3d); !why.empty()) {
    error = why;
    return false;
  }
  if (kex1 != nullptr && !kex1->vram.empty() && kex1->vram.size() != 0x80000) {
    error = "read_scaled_picture: the KEX1 video RAM image is not 512 KB";
    return false;
  }
  bool drawn = false;
  // A picture whose fragments overflowed the buffer is drawn once more with the larger buffer it asked for.
  for (int attempt = 0; attempt < 2; ++attempt) {
    drawn = draw_and_read(scaled_display_, out, error, [&](rhi::CommandList& list) {
      draw_scaled_picture(list, picture, kex1, kex1_key, width, height, frame3d);
    });
    const uint64_t over = depth_.pictures_over_buffer;
    if (drawn) fold_pending_counters();
    if (!drawn || depth_.pictures_over_buffer == over) break;
  }
  // A layer whose drawing failed is not kept.
  if (!drawn) kex1_cache_key_ = -1;
  return drawn;
}

}  // namespace kelvarn::gfx

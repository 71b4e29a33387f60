// The scaled (HD) picture: the scaled KEX1 layer redrawn from its command table at the output resolution
// (or kept from the last picture), under the field's KEX2 planes composed directly at the output resolution
// by "kex2x ps" into "scaled KEX2 display", and read back.
#include <string>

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
                                         uint64_t kex1_key, int32_t output_width, int32_t output_height) {
  const auto [width, height] = display_size(picture.kex2_regs);
  // The chunk buffer must stay within what one binding reaches.
  const ScaleInfo scale =
      scale_info(width, height, output_width, output_height, device_->caps().maxStorageBufferRange / sizeof(Chunk));
  upload_kex2(list, picture);
  // A filtered layer takes its colours from colour RAM and the sprite registers: a change there redraws it.
  if (texture_filter_ != 0) kex1_key ^= kex1_layer_colour_hash(picture.kex2_cram, picture.kex2_regs);
  const bool layer = draw_scaled_kex1(list, kex1, kex1_key, scale);
  if (layer) list.use(*scaled_kex1_framebuffer_, rhi::UseSampled, -1);
  ensure_display_target(*device_, *descriptors_, 3, scaled_display_, output_width, output_height,
                        "scaled KEX2 display", "scaled display readback");
  const uint32_t frame[8] = {layer ? 1u : 0u,
                             descriptors_->heapIndex() + 2,
                             uint32_t(output_width),
                             uint32_t(output_height),
                             uint32_t(width),
                             uint32_t(height),
                             layer ? uint32_t(scaled_kex1_width_) : 0,
                             layer ? uint32_t(scaled_kex1_height_) : 0};
  draw_kex2_pass(list, scaled_display_, *kex2x_, frame, 8);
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
  if (frame3d != nullptr) {
    error = "read_scaled_picture: a captured 3D frame: not built yet";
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
      draw_scaled_picture(list, picture, kex1, kex1_key, width, height);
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

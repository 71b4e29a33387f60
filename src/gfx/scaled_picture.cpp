// The scaled (HD) picture: the field's KEX2 planes composed directly at the output resolution by
// "kex2x ps" into "scaled KEX2 display", and read back.
#include <string>

#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

// The largest side of a 2D image on the device.
constexpr int32_t kMaxImageSide = 16384;

}  // namespace

void VulkanRenderer::draw_scaled_picture(rhi::CommandList& list, const OrvanePicture& picture, int32_t output_width,
                                         int32_t output_height) {
  const auto [width, height] = display_size(picture.kex2_regs);
  upload_kex2(list, picture);
  ensure_display_target(*device_, *descriptors_, 3, scaled_display_, output_width, output_height,
                        "scaled KEX2 display", "scaled display readback");
  // No scaled KEX1 layer yet: the sprite entry is never read.
  const uint32_t frame[8] = {0,
                             descriptors_->heapIndex() + 2,
                             uint32_t(output_width),
                             uint32_t(output_height),
                             uint32_t(width),
                             uint32_t(height),
                             0,
                             0};
  draw_kex2_pass(list, scaled_display_, *kex2x_, frame, 8);
}

bool VulkanRenderer::read_scaled_picture(const OrvanePicture& picture, const Kex1Frame* kex1, uint64_t,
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
  if (kex1 != nullptr && !kex1->vram.empty()) {
    error = "read_scaled_picture: the scaled KEX1 layer: not built yet";
    return false;
  }
  return draw_and_read(scaled_display_, out, error,
                       [&](rhi::CommandList& list) { draw_scaled_picture(list, picture, width, height); });
}

}  // namespace kelvarn::gfx

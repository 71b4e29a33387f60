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
  // Every texture of the descriptor set is in its declared use while the set is bound.
  list.use(*sprite_layer_, rhi::UseSampled, -1);
  list.use(*scaled_display_.texture, rhi::UseRenderTarget, -1);
  rhi::Attachment colours[4] = {};
  colours[0].texture = scaled_display_.texture.get();
  list.beginPass(colours, {});
  list.setViewport({0, 0, float(output_width), float(output_height), 0, 1});
  list.setScissor({0, 0, output_width, output_height});
  list.setPipeline(*kex2x_);
  // No scaled KEX1 layer yet: the sprite entry is never read.
  const uint32_t frame[8] = {0,
                             descriptors_->heapIndex() + 2,
                             uint32_t(output_width),
                             uint32_t(output_height),
                             uint32_t(width),
                             uint32_t(height),
                             0,
                             0};
  list.setConstants(0, frame, 8, 0);
  list.setBuffer(0, kex2_vram_.get(), 0, false);
  list.setBuffer(1, kex2_cram_.get(), 0, false);
  list.setBuffer(2, kex2_regs_.get(), 0, false);
  list.setBuffer(4, rot_lines_.get(), 0, false);
  list.draw(3, 0, 1, 0);
  list.endPass();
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

// The CRT pass: its constants from the display settings and the beam position, and the CRT version of two
// caller's pictures drawn off screen and read back.
#include <algorithm>
#include <cstring>
#include <string>

#include "gfx/vulkan_renderer.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

std::string size_text(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

void VulkanRenderer::draw_crt(rhi::CommandList& list, uint32_t current, uint32_t previous, const ViewRect& view,
                              int32_t native_width, int32_t native_height, const DisplayParams& params,
                              const BeamTiming& timing) {
  const float floats[15] = {view.x,
                            view.y,
                            view.width,
                            view.height,
                            float(native_height),
                            float(native_width),
                            0,
                            std::clamp(params.strength, 0.0f, 1.0f),
                            params.refreshes_per_field,
                            timing.phase,
                            std::clamp(params.beam_decay, 0.0001f, 0.99f),
                            std::max(timing.span, 1.0f),
                            std::clamp(params.beam_brightness, 0.0f, 1.0f),
                            0,
                            0};
  uint32_t words[17] = {descriptors_->heapIndex() + current, descriptors_->heapIndex() + previous};
  std::memcpy(&words[2], floats, sizeof floats);
  words[8] = uint32_t(std::clamp(params.crt_mask, 0, 3));
  words[15] = uint32_t(timing.refreshes);
  words[16] = timing.restart ? 1u : 0u;
  list.setPipeline(*crt_);
  list.setConstants(0, words, 17, 0);
  list.draw(3, 0, 1, 0);
}

bool VulkanRenderer::read_crt_picture(const RgbPicture& current, const RgbPicture* previous, int32_t native_width,
                                      int32_t native_height, int32_t out_width, int32_t out_height,
                                      const ViewRect& view, const DisplayParams& params, const BeamTiming& timing,
                                      RgbPicture& out, std::string& error) {
  if (!valid_image_side(out_width) || !valid_image_side(out_height)) {
    error = "read_crt_picture: size " + size_text(out_width, out_height) + " is not valid";
    return false;
  }
  if (!valid_image_side(native_width) || !valid_image_side(native_height)) {
    error = "read_crt_picture: native size " + size_text(native_width, native_height) + " is not valid";
    return false;
  }
  if (!valid_rgb_picture(current)) {
    error = "read_crt_picture: the picture is not " + size_text(current.width, current.height) + " RGB";
    return false;
  }
  // A previous picture of another size is not used; one of the right size must hold all its bytes.
  if (previous != nullptr && (previous->width != current.width || previous->height != current.height)) {
    previous = nullptr;
  }
  if (previous != nullptr && !valid_rgb_picture(*previous)) {
    error = "read_crt_picture: the previous picture is not " + size_text(previous->width, previous->height) + " RGB";
    return false;
  }
  return draw_and_read(crt_target_, out, error, [&](rhi::CommandList& list) {
    upload_source_picture(list, crt_current_, current, 7, "crt picture", "crt pictures upload");
    upload_source_picture(list, crt_previous_, previous != nullptr ? *previous : current, 8, "crt previous picture",
                          "crt pictures upload");
    ensure_display_target(*device_, *descriptors_, -1, crt_target_, out_width, out_height, "crt target",
                          "crt readback");
    list.use(*sprite_layer_, rhi::UseSampled, -1);
    list.use(*crt_target_.texture, rhi::UseRenderTarget, -1);
    rhi::Attachment colours[4] = {};
    colours[0].texture = crt_target_.texture.get();
    colours[0].load = 1;
    list.beginPass(colours, {});
    list.setViewport({view.x, view.y, view.width, view.height, 0, 1});
    list.setScissor({0, 0, out_width, out_height});
    draw_crt(list, 7, 8, view, native_width, native_height, params, timing);
    list.endPass();
  });
}

}  // namespace kelvarn::gfx

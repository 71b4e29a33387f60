// The box pass off screen: a picture shrunk or enlarged into a rectangle of an output by "box ps", read back.
#include <cstring>
#include <string>

#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

void VulkanRenderer::ensure_source_picture(SourcePicture& source, int32_t width, int32_t height, uint32_t entry,
                                           const char* name, const char* upload_name) {
  // The entry is written only when the texture is made, so a source must keep the same entry for
  // as long as its size stays the same.
  if (source.texture && source.width == width && source.height == height) return;
  // Earlier submitted work may still use the old pair, so they are handed to the device with a
  // signal value instead of being destroyed here.
  if (source.texture) device_->retire(std::move(source.texture), device_->signal());
  if (source.upload) device_->retire(std::move(source.upload), device_->signal());
  rhi::TextureDesc desc;
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.uses = rhi::UseSampled | rhi::UseCopyDest;
  desc.initialUse = rhi::UseSampled;
  desc.name = name;
  source.texture = device_->createTexture(desc);
  source.layout = device_->copyLayout(rhi::Format::RGBA8Unorm, desc.width, desc.height, 0);
  source.upload = device_->createBuffer({source.layout.offset + source.layout.totalBytes, rhi::Memory::MemoryUpload,
                                         rhi::UseCopySource, 0, 0, upload_name},
                                        nullptr, 0);
  source.width = width;
  source.height = height;
  descriptors_->set(entry, source.texture.get(), {}, false);
}

void VulkanRenderer::upload_source_picture(rhi::CommandList& list, SourcePicture& source, const RgbPicture& picture,
                                           uint32_t entry, const char* name, const char* upload_name) {
  ensure_source_picture(source, picture.width, picture.height, entry, name, upload_name);
  // The pixels are written at once, but the copy below runs when the list executes: a second
  // upload of the same size to this source in one list would replace the first one's pixels.
  auto* bytes = static_cast<uint8_t*>(source.upload->mapped()) + source.layout.offset;
  for (int32_t y = 0; y < picture.height; ++y) {
    uint8_t* row = bytes + uint64_t(y) * source.layout.rowPitch;
    // Picture rows are packed at three bytes a pixel, while the buffer's rows are rowPitch apart:
    // with a width of 5, row 2 starts at byte 30 of the picture.
    const uint8_t* from = &picture.rgb[size_t(y) * size_t(picture.width) * 3];
    for (int32_t x = 0; x < picture.width; ++x) {
      row[4 * x] = from[3 * x];
      row[4 * x + 1] = from[3 * x + 1];
      row[4 * x + 2] = from[3 * x + 2];
      row[4 * x + 3] = 255;
    }
  }
  list.use(*source.texture, rhi::UseCopyDest, -1);
  list.copyBufferToTexture(*source.texture, 0, *source.upload, source.layout, 0, 0);
  list.use(*source.texture, rhi::UseSampled, -1);
}

// Needs an open pass with its viewport and scissor set, and a picture already bound at the entry.
void VulkanRenderer::draw_box(rhi::CommandList& list, uint32_t entry, const ViewRect& view) {
  list.setPipeline(*box_);
  uint32_t words[5] = {descriptors_->heapIndex() + entry};
  const float rect[4] = {view.x, view.y, view.width, view.height};
  // Copied as bits: assigning the floats to the integer words would turn 0.5 into 0.
  std::memcpy(&words[1], rect, sizeof rect);
  list.setConstants(0, words, 5, 0);
  list.draw(3, 0, 1, 0);
}

bool VulkanRenderer::box_test(const RgbPicture& in, int32_t out_width, int32_t out_height, const ViewRect& view,
                              RgbPicture& out, std::string& error) {
  if (!valid_image_side(out_width) || !valid_image_side(out_height)) {
    error = "box_test: size " + std::to_string(out_width) + "x" + std::to_string(out_height) + " is not valid";
    return false;
  }
  if (!valid_rgb_picture(in)) {
    error = "box_test: the picture is not " + std::to_string(in.width) + "x" + std::to_string(in.height) + " RGB";
    return false;
  }
  // Both checks come before this, so a refused call records nothing and leaves out as it was.
  return draw_and_read(box_target_, out, error, [&](rhi::CommandList& list) {
    // Entry 4 must match the one given to draw_box below.
    upload_source_picture(list, box_picture_, in, 4, "box test picture", "box test picture upload");
    ensure_display_target(*device_, *descriptors_, -1, box_target_, out_width, out_height, "box test target",
                          "box test readback");
    list.use(*sprite_layer_, rhi::UseSampled, -1);
    list.use(*box_target_.texture, rhi::UseRenderTarget, -1);
    rhi::Attachment colours[4] = {};
    colours[0].texture = box_target_.texture.get();
    colours[0].load = 1;
    list.beginPass(colours, {});
    // Viewport and scissor cover the whole output, not view; the rectangle reaches the shader
    // through draw_box's constants.
    list.setViewport({0, 0, float(out_width), float(out_height), 0, 1});
    list.setScissor({0, 0, out_width, out_height});
    draw_box(list, 4, view);
    list.endPass();
  });
}

}  // namespace kelvarn::gfx

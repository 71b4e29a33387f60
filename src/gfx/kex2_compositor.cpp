// The console-exact picture: the field's KEX2 memories uploaded unchanged, the RBG0 line tables worked out
// here, and one full-screen pass of "kex2 ps" into "KEX2 display".
#include <cstring>

#include "gfx/rbg0_lines.h"
#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

constexpr uint32_t kRegisterBytes = 0x120;

}  // namespace

std::pair<int32_t, int32_t> VulkanRenderer::draw_orvane_picture(rhi::CommandList& list, const OrvanePicture& picture) {
  const auto [width, height] = display_size(picture.kex2_regs);
  if (!kex2_display_ || width != kex2_width_ || height != kex2_height_) {
    rhi::TextureDesc desc;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.uses = rhi::UseSampled | rhi::UseRenderTarget | rhi::UseCopySource;
    desc.initialUse = rhi::UseSampled;
    desc.name = "KEX2 display";
    // The old display may still be read by work in flight.
    if (kex2_display_) device_->retire(std::move(kex2_display_), device_->signal());
    if (kex2_display_readback_) device_->retire(std::move(kex2_display_readback_), device_->signal());
    kex2_display_ = device_->createTexture(desc);
    kex2_display_layout_ = device_->copyLayout(rhi::Format::RGBA8Unorm, uint32_t(width), uint32_t(height), 0);
    kex2_display_readback_ = device_->createBuffer(
        {kex2_display_layout_.offset + kex2_display_layout_.totalBytes, rhi::Memory::MemoryReadback,
         rhi::UseCopyDest, 0, 0, "KEX2 display readback"},
        nullptr, 0);
    descriptors_->set(1, kex2_display_.get(), {}, false);
    kex2_width_ = width;
    kex2_height_ = height;
  }

  std::memcpy(kex2_vram_upload_->mapped(), picture.kex2_vram, 0x80000);
  std::memcpy(kex2_cram_upload_->mapped(), picture.kex2_cram, 4096);
  // Register n at offset n, zeros after the block.
  auto* regs = static_cast<uint8_t*>(kex2_regs_upload_->mapped());
  std::memcpy(regs, picture.kex2_regs, kRegisterBytes);
  std::memset(regs + kRegisterBytes, 0, 512 - kRegisterBytes);
  uint8_t table[kRbg0TableBytes];
  auto* lines = static_cast<uint8_t*>(rot_lines_upload_->mapped());
  for (bool table_b : {false, true}) {
    rbg0_line_tables(picture.kex2_regs, picture.kex2_vram, table, table_b);
    std::memcpy(lines + (table_b ? kRbg0TableBytes : 0), table, kRbg0TableBytes);
  }
  upload_copy(list, *kex2_vram_, *kex2_vram_upload_, 0x80000);
  upload_copy(list, *kex2_cram_, *kex2_cram_upload_, 4096);
  upload_copy(list, *kex2_regs_, *kex2_regs_upload_, 512);
  upload_copy(list, *rot_lines_, *rot_lines_upload_, 2 * kRbg0TableBytes);

  if (picture.kex1_picture != nullptr) {
    auto* rows = static_cast<uint8_t*>(sprite_upload_->mapped()) + sprite_layout_.offset;
    for (uint32_t row = 0; row < 256; ++row) {
      std::memcpy(rows + uint64_t(row) * sprite_layout_.rowPitch, picture.kex1_picture + row * 512, 1024);
    }
    list.use(*sprite_layer_, rhi::UseCopyDest, -1);
    list.copyBufferToTexture(*sprite_layer_, 0, *sprite_upload_, sprite_layout_, 0, 0);
  }
  list.use(*sprite_layer_, rhi::UseSampled, -1);
  list.use(*kex2_display_, rhi::UseRenderTarget, -1);
  rhi::Attachment colours[4] = {};
  colours[0].texture = kex2_display_.get();
  list.beginPass(colours, {});
  list.setViewport({0, 0, float(width), float(height), 0, 1});
  list.setScissor({0, 0, width, height});
  list.setPipeline(*kex2_);
  const uint32_t frame[4] = {picture.kex1_picture != nullptr ? 1u : 0u, descriptors_->heapIndex() + 0, 0, 0};
  list.setConstants(0, frame, 4, 0);
  list.setBuffer(0, kex2_vram_.get(), 0, false);
  list.setBuffer(1, kex2_cram_.get(), 0, false);
  list.setBuffer(2, kex2_regs_.get(), 0, false);
  list.setBuffer(4, rot_lines_.get(), 0, false);
  list.draw(3, 0, 1, 0);
  list.endPass();
  return {width, height};
}

bool VulkanRenderer::read_picture(const OrvanePicture& picture, RgbPicture& out, std::string& error) {
  if (picture.kex2_regs == nullptr || picture.kex2_vram == nullptr || picture.kex2_cram == nullptr) {
    error = "read_picture: the picture has no KEX2 memory";
    return false;
  }
  try {
    prologue();
    rhi::CommandList& list = device_->beginCommandList();
    const auto [width, height] = draw_orvane_picture(list, picture);
    list.use(*kex2_display_, rhi::UseCopySource, -1);
    list.copyTextureToBuffer(*kex2_display_readback_, kex2_display_layout_, *kex2_display_, 0);
    last_fence_ = device_->submit(list);
    device_->wait(last_fence_);
    out.width = width;
    out.height = height;
    out.rgb.resize(size_t(width) * size_t(height) * 3);
    const auto* bytes = static_cast<const uint8_t*>(kex2_display_readback_->mapped()) + kex2_display_layout_.offset;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = bytes + uint64_t(y) * kex2_display_layout_.rowPitch;
      uint8_t* to = &out.rgb[size_t(y) * size_t(width) * 3];
      for (int32_t x = 0; x < width; ++x) {
        to[3 * x] = row[4 * x];
        to[3 * x + 1] = row[4 * x + 1];
        to[3 * x + 2] = row[4 * x + 2];
      }
    }
    return true;
  } catch (const rhi::Error& e) {
    error = e.what();
    return false;
  }
}

}  // namespace kelvarn::gfx

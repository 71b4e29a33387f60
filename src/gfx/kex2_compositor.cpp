// The console-exact picture: the field's KEX2 memories uploaded unchanged, the RBG0 line tables worked out
// here, and one full-screen pass of "kex2 ps", specialised for the field's set-up, into "KEX2 display".
#include <cstring>

#include "gfx/rbg0_lines.h"
#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

constexpr uint32_t kRegisterBytes = 0x120;

}  // namespace

// The picture's pointers are read without a check: kex2_vram must hold 0x80000 bytes, kex2_cram
// 4096 and kex2_regs 0x120. The mapped buffers are filled before their copies are put on the list.
void VulkanRenderer::upload_kex2(rhi::CommandList& list, const OrvanePicture& picture) {
  std::memcpy(kex2_vram_upload_->mapped(), picture.kex2_vram, 0x80000);
  std::memcpy(kex2_cram_upload_->mapped(), picture.kex2_cram, 4096);
  // Register n at offset n, zeros after the block.
  auto* regs = static_cast<uint8_t*>(kex2_regs_upload_->mapped());
  std::memcpy(regs, picture.kex2_regs, kRegisterBytes);
  // The block fills 0x120 = 288 of the 512 bytes copied below; clearing the other 224 keeps
  // leftovers of the mapped buffer out of the copy.
  std::memset(regs + kRegisterBytes, 0, 512 - kRegisterBytes);
  uint8_t table[kRbg0TableBytes];
  auto* lines = static_cast<uint8_t*>(rot_lines_upload_->mapped());
  // The two tables lie back to back, the false one at offset 0 and the true one at
  // kRbg0TableBytes, which is why the copy below takes twice that size.
  for (bool table_b : {false, true}) {
    rbg0_line_tables(picture.kex2_regs, picture.kex2_vram, table, table_b);
    std::memcpy(lines + (table_b ? kRbg0TableBytes : 0), table, kRbg0TableBytes);
  }
  upload_copy(list, *kex2_vram_, *kex2_vram_upload_, 0x80000);
  upload_copy(list, *kex2_cram_, *kex2_cram_upload_, 4096);
  upload_copy(list, *kex2_regs_, *kex2_regs_upload_, 512);
  upload_copy(list, *rot_lines_, *rot_lines_upload_, 2 * kRbg0TableBytes);
}

// Expects the KEX2 buffers to be uploaded on the list already, and the target to exist at its
// final size, which sets both viewport and scissor.
void VulkanRenderer::draw_kex2_pass(rhi::CommandList& list, DisplayTarget& target, rhi::Pipeline& pipeline,
                                    const uint32_t* constants, uint32_t count, rhi::Buffer* hud_grid) {
  // Every texture of the descriptor set is in its declared use while the set is bound.
  list.use(*sprite_layer_, rhi::UseSampled, -1);
  list.use(*target.texture, rhi::UseRenderTarget, -1);
  rhi::Attachment colours[4] = {};
  colours[0].texture = target.texture.get();
  list.beginPass(colours, {});
  list.setViewport({0, 0, float(target.width), float(target.height), 0, 1});
  list.setScissor({0, 0, target.width, target.height});
  list.setPipeline(pipeline);
  list.setConstants(0, constants, count, 0);
  list.setBuffer(0, kex2_vram_.get(), 0, false);
  list.setBuffer(1, kex2_cram_.get(), 0, false);
  list.setBuffer(2, kex2_regs_.get(), 0, false);
  list.setBuffer(4, rot_lines_.get(), 0, false);
  if (hud_grid != nullptr) list.setBuffer(5, hud_grid, 0, false);
  // Three vertices without a vertex buffer make the single triangle of the full-screen pass.
  list.draw(3, 0, 1, 0);
  list.endPass();
}

// The order matters: the registers give the size, the target is ensured at that size, the uploads
// go on the list, and the pass that reads them comes last. A null kex1_picture is allowed, but the
// KEX2 pointers must be set.
std::pair<int32_t, int32_t> VulkanRenderer::draw_orvane_picture(rhi::CommandList& list, const OrvanePicture& picture) {
  const auto [width, height] = display_size(picture.kex2_regs);
  ensure_display_target(*device_, *descriptors_, 1, kex2_display_, width, height, "KEX2 display",
                        "KEX2 display readback");
  upload_kex2(list, picture);
  if (picture.kex1_picture != nullptr) {
    // Rows are copied one at a time because they start rowPitch bytes apart in the upload buffer,
    // which need not equal the 1024 bytes a row fills.
    auto* rows = static_cast<uint8_t*>(sprite_upload_->mapped()) + sprite_layout_.offset;
    for (uint32_t row = 0; row < 256; ++row) {
      std::memcpy(rows + uint64_t(row) * sprite_layout_.rowPitch, picture.kex1_picture + row * 512, 1024);
    }
    list.use(*sprite_layer_, rhi::UseCopyDest, -1);
    list.copyBufferToTexture(*sprite_layer_, 0, *sprite_upload_, sprite_layout_, 0, 0);
  }
  // The first value tells whether a sprite picture was given; without one the sprite texture is
  // not refreshed, so its contents do not belong to this picture. The same two leading values also
  // choose the pipeline variant, which keeps the constants and the specialised shader in
  // agreement.
  const uint32_t frame[4] = {picture.kex1_picture != nullptr ? 1u : 0u, descriptors_->heapIndex() + 0, 0, 0};
  rhi::Pipeline& pipeline = kex2_variants_.get(kex2_set_up(picture.kex2_regs, frame[0] != 0, frame[1]),
                                               [this](const Kex2SetUp& set_up) { return make_kex2(set_up); });
  draw_kex2_pass(list, kex2_display_, pipeline, frame, 4);
  return {width, height};
}

// Checks the three pointers that the upload would read unconditionally, and fails with a message
// before anything is recorded. kex1_picture is left out of the test because drawing copes with its
// absence.
bool VulkanRenderer::read_picture(const OrvanePicture& picture, RgbPicture& out, std::string& error) {
  if (picture.kex2_regs == nullptr || picture.kex2_vram == nullptr || picture.kex2_cram == nullptr) {
    error = "read_picture: the picture has no KEX2 memory";
    return false;
  }
  // The size that drawing returns is dropped here; draw_and_read is given the display target
  // itself.
  return draw_and_read(kex2_display_, out, error,
                       [&](rhi::CommandList& list) { draw_orvane_picture(list, picture); });
}

}  // namespace kelvarn::gfx

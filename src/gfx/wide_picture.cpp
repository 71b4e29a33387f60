// The scaled picture of a captured frame and the KEX1 colour layer: the kex2w, kex2xc and kex2wc composing
// pipelines with their layouts, kex1xc, the widescreen HUD grid's upload and the capture's identity that a
// kept KEX1 layer must match.
#include <cstring>
#include <string>

#include "gfx/vulkan_renderer.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

constexpr uint64_t kHudGridBytes = uint64_t(kHudGridCells) * 4;

// The scaled composing layout with `constants` words, and the HUD grid at t5 when wide.
rhi::Layout kex2_layout(const char* name, uint8_t constants, bool wide) {
  rhi::Layout l;
  l.name = name;
  l.graphics = true;
  l.count = wide ? 6 : 5;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, constants, rhi::Visibility::Pixel};
  const uint8_t buffers[5] = {0, 1, 2, 4, 5};
  // The vertex stage reads the registers (t2) once for the triangle.
  for (uint8_t i = 0; i + 1 < l.count; ++i)
    l.entries[i + 1] = {rhi::EntryKind::ReadOnlyBuffer, buffers[i], 0,
                        buffers[i] == 2 ? rhi::Visibility::All : rhi::Visibility::Pixel};
  return l;
}

const rhi::Layout kKex2wLayout = kex2_layout("kex2w", 12, true);
const rhi::Layout kKex2xcLayout = kex2_layout("kex2xc", 10, false);
const rhi::Layout kKex2wcLayout = kex2_layout("kex2wc", 14, true);

}  // namespace

std::string captured_frame_error(const char* operation, const Captured3DFrame* frame) {
  if (frame == nullptr) return {};
  if (frame->extra_columns < 0)
    return std::string(operation) + ": the captured frame's extra columns " + std::to_string(frame->extra_columns) +
           " are not valid";
  return {};
}

VulkanRenderer::CaptureIdentity VulkanRenderer::capture_identity(const Captured3DFrame* frame) {
  if (frame == nullptr) return {};
  return {true, frame->serial, frame->hud, frame->width};
}

bool VulkanRenderer::same_capture(const CaptureIdentity& now, const CaptureIdentity& before) {
  if (!now.had || !before.had) return now.had == before.had;
  // A frame without a build serial is never known to be the same.
  return now.serial != 0 && now.serial == before.serial && now.hud == before.hud && now.width == before.width;
}

void VulkanRenderer::make_wide_kex2_pipelines() {
  kex2w_ = screen_pipeline(*device_, kKex2wLayout, "kex2 vs", "kex2w ps", rhi::Format::RGBA8Unorm);
  kex2xc_ = screen_pipeline(*device_, kKex2xcLayout, "kex2 vs", "kex2xc ps", rhi::Format::RGBA8Unorm);
  kex2wc_ = screen_pipeline(*device_, kKex2wcLayout, "kex2 vs", "kex2wc ps", rhi::Format::RGBA8Unorm);
}

void VulkanRenderer::make_kex1xc_pipeline(const rhi::Layout& kex1x_layout) {
  kex1xc_ = screen_pipeline(*device_, kex1x_layout, "kex1x vs", "kex1xc ps", rhi::Format::R16Uint, {},
                            rhi::Format::R32Uint);
}

void VulkanRenderer::upload_hud_grid(rhi::CommandList& list, const Captured3DFrame& frame) {
  auto* grid = static_cast<uint8_t*>(hud_grid_upload_->mapped());
  if (frame.hud_grid.size() == size_t(kHudGridCells))
    std::memcpy(grid, frame.hud_grid.data(), kHudGridBytes);
  else
    std::memset(grid, 0xFF, kHudGridBytes);
  upload_copy(list, *hud_grid_, *hud_grid_upload_, kHudGridBytes);
}

}  // namespace kelvarn::gfx

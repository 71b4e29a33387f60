// The scaled KEX1 layer: the command table walked with its coordinates at the output resolution and drawn
// by "kex1x vs" into "scaled KEX1 framebuffer", which the scaled KEX2 pass reads its sprite words from. The
// drawn layer is kept while the caller's key and the scale stay the same.
#include "gfx/kex1_scaled_walk.h"
#include "gfx/vulkan_renderer.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

constexpr uint32_t kVerticesPerChunk = 48;  // 8 pixel steps of two one-pixel triangles
constexpr uint32_t kScaledKex1Entry = 2;

bool same_scale(const ScaleInfo& a, const ScaleInfo& b) {
  return a.native_width == b.native_width && a.native_height == b.native_height &&
         a.output_width == b.output_width && a.output_height == b.output_height;
}

}  // namespace

void VulkanRenderer::draw_kex1_chunks(rhi::CommandList& list, uint32_t first, uint32_t count, int32_t width,
                                      int32_t height) {
  if (count == 0) return;
  const uint32_t scaled[4] = {uint32_t(width), uint32_t(height), 0, 0};
  list.setPipeline(*kex1x_);
  list.setConstants(0, scaled, 4, 0);
  // The chunks bind from 0 and start at instance `first`: 8 x first bytes need not be buffer-aligned.
  set_kex1_buffers(list, 0);
  list.draw(kVerticesPerChunk, 0, count, first);
}

bool VulkanRenderer::draw_scaled_kex1(rhi::CommandList& list, const Kex1Frame* kex1, uint64_t key,
                                      const ScaleInfo& scale) {
  if (kex1 == nullptr || kex1->vram.empty()) return false;
  const int32_t width = scale.x_limit + 1, height = scale.y_limit + 1;
  if (scaled_kex1_framebuffer_ && int64_t(key) == kex1_cache_key_ && same_scale(scale, kex1_cache_scale_))
    return true;
  if (!scaled_kex1_framebuffer_ || width != scaled_kex1_width_ || height != scaled_kex1_height_) {
    // The old layer may still be read by work in flight.
    if (scaled_kex1_framebuffer_) device_->retire(std::move(scaled_kex1_framebuffer_), device_->signal());
    scaled_kex1_framebuffer_ =
        device_->createTexture(layer_desc(rhi::Format::R16Uint, width, height, "scaled KEX1 framebuffer"));
    descriptors_->set(kScaledKex1Entry, scaled_kex1_framebuffer_.get(), {}, false);
    scaled_kex1_width_ = width;
    scaled_kex1_height_ = height;
  }
  // Widescreen without a captured frame: the front-end screens, every command a modern polygon.
  const bool all_modern = widescreen_;
  const Kex1Lists lists = all_modern ? Kex1Lists{} : parse_scaled_kex1_commands(kex1->vram, scale, kKex1CommandLimit);
  upload_kex1(list, lists, kex1->vram);
  rhi::Texture& target = *scaled_kex1_framebuffer_;
  list.use(target, rhi::UseRenderTarget, -1);
  const float erase = float(kex1->erase_colour);
  const float clear[4] = {erase, erase, erase, erase};
  list.clearColor(target, clear);
  if (all_modern) {
    // Filtered, the front-end screen's true colours go into the KEX1 colour layer beside its words.
    rhi::Texture* colour = texture_filter_ != 0 ? modern_colour_layer(list, width, height) : nullptr;
    draw_all_modern(list, kex1->vram, scale, colour);
    if (colour != nullptr) list.use(*colour, rhi::UseSampled, -1);
  } else if (!lists.chunks.empty()) {
    rhi::Attachment colours[4] = {};
    colours[0].texture = &target;
    list.beginPass(colours, {});
    list.setViewport({0, 0, float(width), float(height), 0, 1});
    list.setScissor({0, 0, width, height});
    draw_kex1_chunks(list, 0, uint32_t(lists.chunks.size()), width, height);
    list.endPass();
  }
  list.use(target, rhi::UseSampled, -1);
  kex1_cache_key_ = int64_t(key);
  kex1_cache_scale_ = scale;
  return true;
}

}  // namespace kelvarn::gfx

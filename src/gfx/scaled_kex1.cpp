// The scaled KEX1 layer: the command table walked with its coordinates at the output resolution (by the
// widescreen walk for a captured frame) and drawn by the marking and resolve passes ("kex1x cs", between a
// modern capture's polygons "kex1x vs") into "scaled KEX1 framebuffer", which the scaled KEX2 pass reads its
// sprite words from, with the KEX1 colour layer beside it when the textures are filtered: a modern capture's
// polygons between its chunks, a front-end screen's commands all as polygons.
// The drawn layer is kept while the caller's key, the scale and the capture stay the same.
#include "gfx/kex1_scaled_walk.h"
#include "gfx/vulkan_renderer.h"
#include "gfx/widescreen_walk.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

constexpr uint32_t kScaledKex1Entry = 2;

bool same_scale(const ScaleInfo& a, const ScaleInfo& b) {
  return a.native_width == b.native_width && a.native_height == b.native_height &&
         a.output_width == b.output_width && a.output_height == b.output_height;
}

}  // namespace

void VulkanRenderer::ensure_layer_texture(std::shared_ptr<rhi::Texture>& texture, int32_t& made_width,
                                          int32_t& made_height, rhi::Format format, int32_t width, int32_t height,
                                          const char* name, uint32_t entry) {
  if (texture && width == made_width && height == made_height) return;
  // The old layer may still be read by work in flight.
  if (texture) device_->retire(std::move(texture), device_->signal());
  texture = device_->createTexture(layer_desc(format, width, height, name));
  descriptors_->set(entry, texture.get(), {}, false);
  made_width = width;
  made_height = height;
}

void VulkanRenderer::draw_kex1_chunks(rhi::CommandList& list, uint32_t first, uint32_t count, int32_t width,
                                      int32_t height, bool colour_layer) {
  if (count == 0) return;
  const uint32_t scaled[4] = {uint32_t(width), uint32_t(height), 0, 0};
  list.setPipeline(colour_layer ? *kex1xc_ : *kex1x_);
  list.setConstants(0, scaled, 4, 0);
  draw_chunks(list, first, count);
}

bool VulkanRenderer::draw_scaled_kex1(rhi::CommandList& list, const Kex1Frame* kex1, uint64_t key,
                                      const ScaleInfo& scale, Captured3DFrame* frame3d) {
  if (kex1 == nullptr || kex1->vram.empty()) return false;
  const int32_t width = scale.x_limit + 1, height = scale.y_limit + 1;
  const CaptureIdentity identity = capture_identity(frame3d);
  if (scaled_kex1_framebuffer_ && int64_t(key) == kex1_cache_key_ && same_scale(scale, kex1_cache_scale_) &&
      same_capture(identity, capture_identity_)) {
    // The kept layer's HUD elements were placed by the grid of the walk that drew it.
    if (frame3d != nullptr) frame3d->hud_grid = walked_hud_grid_;
    return true;
  }
  capture_identity_ = identity;
  ensure_layer_texture(scaled_kex1_framebuffer_, scaled_kex1_width_, scaled_kex1_height_, rhi::Format::R16Uint, width,
                       height, "scaled KEX1 framebuffer", kScaledKex1Entry);
  // Widescreen without a captured frame (all-modern: the front-end screens, every command a modern polygon) and
  // a capture with the modern flag filter their true colours into the colour layer; the planes are filtered
  // with them only in a capture's picture.
  const bool all_modern = frame3d == nullptr && widescreen_;
  colour_layer_on_ = texture_filter_ != 0 && (all_modern || (frame3d != nullptr && frame3d->modern));
  plane_filter_on_ = colour_layer_on_ && switches_.plane_filter && !all_modern;
  Kex1Lists lists;
  if (frame3d != nullptr) {
    lists = widescreen_walk(kex1->vram, *frame3d, kKex1CommandLimit, scaled_kex1_sink(scale));
    walked_hud_grid_ = frame3d->hud_grid;
  } else if (!all_modern) {
    lists = parse_scaled_kex1_commands(kex1->vram, scale, kKex1CommandLimit);
  }
  upload_kex1(list, lists, kex1->vram);
  rhi::Texture& target = *scaled_kex1_framebuffer_;
  list.use(target, rhi::UseRenderTarget, -1);
  const float erase = float(kex1->erase_colour);
  const float clear[4] = {erase, erase, erase, erase};
  list.clearColor(target, clear);
  rhi::Texture* colour = colour_layer_on_ ? modern_colour_layer(list, width, height) : nullptr;
  if (all_modern) {
    draw_all_modern(list, kex1->vram, scale, colour);
  } else if (frame3d != nullptr && frame3d->modern) {
    // The capture's placed polygons go between the chunks before and after the walk's insertion point.
    draw_modern_chunks(list, lists, *frame3d, scale, colour);
  } else if (!lists.chunks.empty()) {
    // Neither a front-end screen nor a modern capture: no colour layer.
    draw_marked_chunks(list, target, width, height, lists, true);
  }
  list.use(target, rhi::UseSampled, -1);
  if (colour_layer_on_) list.use(*colour_layer_, rhi::UseSampled, -1);
  kex1_cache_key_ = int64_t(key);
  kex1_cache_scale_ = scale;
  return true;
}

}  // namespace kelvarn::gfx

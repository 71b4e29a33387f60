// The settings menu over the last picture shown: the picture redrawn as it was presented (nearest blit of the
// console-exact picture, box or CRT pass of the scaled one), shaded, with the menu picture at the largest whole
// multiple that fits the window; presented, and optionally drawn once more off screen and read back.
#include <cstring>
#include <string>

#include "gfx/present_size.h"
#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

// Offset from the renderer's heap index at which the menu texture's descriptor sits. upload_menu
// fills it and draw_with_overlay passes the sum to the shader, so both must use the same number.
constexpr uint32_t kMenuEntry = 9;

bool has_menu_pixels(const MenuPicture& menu) { return menu.rgba != nullptr && menu.width > 0 && menu.height > 0; }

}  // namespace

void VulkanRenderer::upload_menu(rhi::CommandList& list, const MenuPicture& menu) {
  ensure_source_picture(menu_, menu.width, menu.height, kMenuEntry, "settings menu", "settings menu upload");
  auto* bytes = static_cast<uint8_t*>(menu_.upload->mapped()) + menu_.layout.offset;
  const size_t row_bytes = size_t(menu.width) * 4;
  // Rows are copied one by one because the source is tightly packed while the upload buffer steps
  // by rowPitch: a menu 100 pixels wide has 400 bytes per row, and row 2 is read from byte 800 but
  // written at 2 * rowPitch past the layout's offset.
  for (int32_t y = 0; y < menu.height; ++y) {
    std::memcpy(bytes + uint64_t(y) * menu_.layout.rowPitch, menu.rgba + size_t(y) * row_bytes, row_bytes);
  }
  list.use(*menu_.texture, rhi::UseCopyDest, -1);
  list.copyBufferToTexture(*menu_.texture, 0, *menu_.upload, menu_.layout, 0, 0);
  list.use(*menu_.texture, rhi::UseSampled, -1);
}

void VulkanRenderer::draw_with_overlay(rhi::CommandList& list, rhi::Texture& target, int32_t width, int32_t height,
                                       const MenuPicture& menu) {
  list.use(last_scaled_ ? *scaled_display_.texture : *kex2_display_.texture, rhi::UseSampled, -1);
  const ViewRect fitted = fit_aspect({width, height, last_aspect_});
  const ViewRect view = round_view(fitted);
  const bool crt = last_scaled_ && display_.display == 1;
  if (crt) {
    // Changed on a copy, so display_ keeps its own refreshes_per_field for later frames.
    DisplayParams still = display_;
    still.refreshes_per_field = 0;
    prepare_crt(list, 3, 3, scaled_display_.width, scaled_display_.height, view, width, height, native_width_,
                native_height_, still, BeamTiming{});
  }
  begin_black_pass(list, target, width, height);
  if (!last_scaled_) {
    draw_blit(list, 1, fitted);
  } else {
    list.setViewport({view.x, view.y, view.width, view.height, 0, 1});
    if (crt) {
      draw_crt(list);
    } else {
      draw_box(list, 3, view);
    }
  }
  if (has_menu_pixels(menu)) {
    list.setViewport({0, 0, float(width), float(height), 0, 1});
    // Two draws share this pipeline and differ in words[2]: 0 shades the whole target, then 1
    // draws the menu inside its own viewport. The order matters, since shading second would darken
    // the menu too.
    list.setPipeline(*overlay_);
    float dim = menu.shade < 0 ? 0.0f : menu.shade > 1 ? 1.0f : menu.shade;
    uint32_t words[3] = {descriptors_->heapIndex() + kMenuEntry, 0, 0};
    // The shader constants are raw 32-bit words, so the float's bits are copied, not converted.
    // The clamp above turns a shade of 1.4 into 1.0 and -0.2 into 0.
    std::memcpy(&words[1], &dim, sizeof dim);
    list.setConstants(0, words, 3, 0);
    list.draw(3, 0, 1, 0);
    const ViewRect at = fit_integer_scale(width, height, menu.width, menu.height);
    list.setViewport({at.x, at.y, at.width, at.height, 0, 1});
    words[2] = 1;
    list.setConstants(0, words, 3, 0);
    list.draw(3, 0, 1, 0);
  }
  list.endPass();
}

// Returns false with `error` set when there is no picture, the area is invalid or the renderer
// throws an rhi::Error. `out` may be null; otherwise it is filled at the swapchain's size, after
// presenting.
bool VulkanRenderer::draw_settings_menu(void* window, const WindowArea& area, const MenuPicture& menu,
                                        std::string& error, RgbPicture* out) {
  const DisplayTarget& last = last_scaled_ ? scaled_display_ : kex2_display_;
  if (!has_picture_ || !last.texture) {
    error = "no picture drawn yet";
    return false;
  }
  if (!valid_window_area("draw_settings_menu", area, error)) return false;
  try {
    begin_window_frame(window, area);
    present_pending_ = false;
    const int32_t width = int32_t(swapchain_->width()), height = int32_t(swapchain_->height());
    rhi::CommandList& list = device_->beginCommandList();
    // Recorded before any drawing because Vulkan allows no buffer-to-texture copy inside a render
    // pass.
    if (has_menu_pixels(menu)) upload_menu(list, menu);
    rhi::Texture& back = *swapchain_->backBuffer();
    draw_with_overlay(list, back, width, height, menu);
    if (out != nullptr) {
      ensure_display_target(*device_, *descriptors_, -1, menu_shot_, width, height, "settings menu shot",
                            "settings menu shot readback");
      // Uses the menu texture already uploaded in this list, so the shot needs no second upload.
      draw_with_overlay(list, *menu_shot_.texture, width, height, menu);
      list.use(*menu_shot_.texture, rhi::UseCopySource, -1);
      list.copyTextureToBuffer(*menu_shot_.readback, menu_shot_.layout, *menu_shot_.texture, 0);
    }
    list.use(back, rhi::UsePresent, -1);
    last_fence_ = device_->submit(list);
    swapchain_->present(rhi::PresentMode::PresentVsync);
    if (out != nullptr) {
      // The copy into the readback buffer is complete only once this submission's fence has
      // passed; reading earlier could return old bytes.
      device_->wait(last_fence_);
      read_back_rgb(menu_shot_, *out);
    }
    return true;
  } catch (const rhi::Error& e) {
    error = e.what();
    return false;
  }
}

}  // namespace kelvarn::gfx

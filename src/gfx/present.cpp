// Pictures shown in a window: the swap chain, the console-exact and the scaled picture drawn into the back buffer
// (sharp, or through the CRT pass with its beam), deferred present, the frame wait, the beam's redraw for another
// display refresh and the GPU time of the scaled present.
#include <string>

#include "gfx/present_size.h"
#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

// The longest either frame wait blocks, so a display that stops taking frames cannot hang the
// caller.
constexpr uint32_t kFrameWaitMs = 100;

bool has_kex2_memory(const OrvanePicture& picture) {
  return picture.kex2_regs != nullptr && picture.kex2_vram != nullptr && picture.kex2_cram != nullptr;
}

}  // namespace

// Writes the error only on failure. Callers check before touching the swap chain, so a window
// without width or height never reaches its creation or resize.
bool valid_window_area(const char* operation, const WindowArea& area, std::string& error) {
  if (area.width >= 1 && area.height >= 1) return true;
  error = std::string(operation) + ": the window size " + std::to_string(area.width) + "x" +
          std::to_string(area.height) + " is not valid";
  return false;
}

// Keeps one swap chain for one window: the same window at the same size costs nothing, a new size
// resizes it, and another window replaces it.
void VulkanRenderer::swapchain_for(void* window, int32_t width, int32_t height) {
  if (swapchain_ && swapchain_window_ == window) {
    if (swapchain_->width() != uint32_t(width) || swapchain_->height() != uint32_t(height)) {
      // The back buffers are made anew: a frame left pending in them is gone.
      swapchain_->resize(uint32_t(width), uint32_t(height));
      present_pending_ = false;
    }
    return;
  }
  // The old chain goes before the new one is made, and the window is recorded only after creation
  // succeeds. If creation throws, the next call finds no chain and starts again.
  swapchain_.reset();
  swapchain_window_ = nullptr;
  present_pending_ = false;
  rhi::SwapchainDesc desc;
  desc.nativeWindow = window;
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.bufferCount = 2;
  desc.maxLatency = 1;
  desc.tearing = false;
  swapchain_ = rhi::Swapchain::create(*device_, desc);
  swapchain_window_ = window;
  ++swapchains_made_;
  // A wait made on the old chain says nothing about the new one.
  frame_waited_ = false;
}

// Uses up the wait wait_frame may already have made, so one frame is not waited for twice. The
// result is ignored: after a timeout drawing goes ahead.
void VulkanRenderer::wait_for_frame() {
  if (!frame_waited_) swapchain_->waitFrameLatency(kFrameWaitMs, nullptr);
  frame_waited_ = false;
}

void VulkanRenderer::begin_window_frame(void* window, const WindowArea& area) {
  prologue();
  // Must come before the wait, which needs a chain and a flag that belongs to it.
  swapchain_for(window, area.width, area.height);
  wait_for_frame();
}

void VulkanRenderer::begin_black_pass(rhi::CommandList& list, rhi::Texture& target, int32_t width, int32_t height) {
  // Every texture of the descriptor set is in its declared use while the set is bound.
  list.use(*sprite_layer_, rhi::UseSampled, -1);
  list.use(target, rhi::UseRenderTarget, -1);
  rhi::Attachment colours[4] = {};
  colours[0].texture = &target;
  colours[0].load = 1;
  // Alpha is one and the other components stay zero, so the parts outside the view are opaque
  // black.
  colours[0].clear[3] = 1;
  list.beginPass(colours, {});
  list.setScissor({0, 0, width, height});
}

void VulkanRenderer::begin_on_back_buffer(rhi::CommandList& list) {
  begin_black_pass(list, *swapchain_->backBuffer(), int32_t(swapchain_->width()), int32_t(swapchain_->height()));
}

void VulkanRenderer::end_on_back_buffer(rhi::CommandList& list) {
  // The pass has to end before the back buffer changes use, and the change must be in the list
  // before it is submitted for presenting.
  list.endPass();
  list.use(*swapchain_->backBuffer(), rhi::UsePresent, -1);
}

void VulkanRenderer::present_or_defer(rhi::PresentMode mode) {
  // Settled before presenting, so a present that throws leaves no frame marked as pending.
  present_pending_ = present_deferred_;
  if (!present_deferred_) swapchain_->present(mode);
}

void VulkanRenderer::draw_blit(rhi::CommandList& list, uint32_t entry, const ViewRect& view) {
  list.setViewport({view.x, view.y, view.width, view.height, 0, 1});
  list.setPipeline(*blit_);
  // Entries count from the set's own start in the heap, so the shader is given the sum.
  const uint32_t index = descriptors_->heapIndex() + entry;
  list.setConstants(0, &index, 1, 0);
  list.draw(3, 0, 1, 0);
}

// Relies on the view, native size and scaled picture left by present_scaled_picture. Without a
// previous picture, entry 3 stands in for entry 6, so the fade has a valid texture to read. Call
// it before the back buffer pass begins; draw_last_crt belongs inside that pass.
void VulkanRenderer::prepare_last_crt(rhi::CommandList& list, const DisplayParams& params, const BeamTiming& timing) {
  prepare_crt(list, 3, has_previous_ ? 6 : 3, scaled_display_.width, scaled_display_.height, last_view_,
              int32_t(swapchain_->width()), int32_t(swapchain_->height()), native_width_, native_height_, params,
              timing);
}

void VulkanRenderer::draw_last_crt(rhi::CommandList& list) {
  list.setViewport({last_view_.x, last_view_.y, last_view_.width, last_view_.height, 0, 1});
  draw_crt(list);
}

bool VulkanRenderer::present_picture(void* window, const OrvanePicture& picture, const WindowArea& area,
                                     std::string& error) {
  if (!has_kex2_memory(picture)) {
    error = "present_picture: the picture has no KEX2 memory";
    return false;
  }
  if (!valid_window_area("present_picture", area, error)) return false;
  try {
    begin_window_frame(window, area);
    rhi::CommandList& list = device_->beginCommandList();
    draw_orvane_picture(list, picture);
    // The picture was just drawn into this texture, so it changes to sampled use before the pass
    // that reads it.
    list.use(*kex2_display_.texture, rhi::UseSampled, -1);
    begin_on_back_buffer(list);
    draw_blit(list, 1, fit_aspect({int32_t(swapchain_->width()), int32_t(swapchain_->height()), area.aspect}));
    end_on_back_buffer(list);
    last_fence_ = device_->submit(list);
    present_or_defer(rhi::PresentMode::PresentImmediate);
    // Recorded only once nothing has thrown, so a failed present leaves the description of the
    // last good one.
    has_picture_ = true;
    last_scaled_ = false;
    last_aspect_ = area.aspect;
    return true;
  } catch (const rhi::Error& e) {
    error = e.what();
    return false;
  }
}

// Reads the times of the previous scaled present, so the figure lags by one picture. It has to run
// before the same two slots are written again.
void VulkanRenderer::read_gpu_time() {
  if (!timestamps_) timestamps_ = device_->createTimestampSet(2);
  if (!timestamps_pending_) return;
  uint64_t values[2] = {};
  device_->readTimestamps(*timestamps_, 0, 2, values);
  const uint64_t frequency = device_->caps().timestampFrequency;
  // With a frequency of 10,000,000, a difference of 50,000 ticks is 5 ms. An unknown frequency or
  // times out of order give -1.
  gpu_time_ = frequency > 0 && values[1] >= values[0] ? double(values[1] - values[0]) * 1000.0 / double(frequency)
                                                      : -1.0;
  timestamps_pending_ = false;
}

bool VulkanRenderer::present_scaled_picture(void* window, const OrvanePicture& picture, const Kex1Frame* kex1,
                                            uint64_t kex1_key, int32_t scale, const WindowArea& area, std::string& error,
                                            const Captured3DFrame* frame3d) {
  if (!has_kex2_memory(picture)) {
    error = "present_scaled_picture: the picture has no KEX2 memory";
    return false;
  }
  if (std::string why = captured_frame_error("present_scaled_picture", frame3d); !why.empty()) {
    error = why;
    return false;
  }
  // No KEX1 frame, or one with empty video RAM, is accepted; an image that is present must be
  // exactly 0x80000 bytes.
  if (kex1 != nullptr && !kex1->vram.empty() && kex1->vram.size() != 0x80000) {
    error = "present_scaled_picture: the KEX1 video RAM image is not 512 KB";
    return false;
  }
  if (!valid_window_area("present_scaled_picture", area, error)) return false;
  try {
    begin_window_frame(window, area);
    // A 320-dot display with 40 extra columns a side makes a picture 400 wide.
    const auto [display_width, picture_height] = display_size(picture.kex2_regs);
    // A capture widens the picture by its side columns; its modern flag, not the setting, says widescreen.
    const int32_t picture_width = display_width + (frame3d != nullptr ? 2 * frame3d->extra_columns : 0);
    const bool widescreen = frame3d != nullptr ? frame3d->modern : widescreen_;
    const ScaledPresentSize size =
        scaled_present_size(scale, picture_width, picture_height,
                            {int32_t(swapchain_->width()), int32_t(swapchain_->height()), area.aspect}, widescreen);
    read_gpu_time();
    rhi::CommandList& list = device_->beginCommandList();
    list.writeTimestamp(*timestamps_, 0);
    const bool beam = beam_on();
    // With the beam the last picture fades out under the new one: it is kept while the size stays.
    has_previous_ = beam && scaled_display_.texture && scaled_display_.width == size.width &&
                    scaled_display_.height == size.height;
    if (has_previous_) {
      if (!previous_display_ || previous_width_ != size.width || previous_height_ != size.height) {
        // Earlier submitted work may still read the old texture, so it is handed to the device
        // with a fence value instead of being destroyed here.
        if (previous_display_) device_->retire(std::move(previous_display_), device_->signal());
        rhi::TextureDesc desc;
        desc.width = uint32_t(size.width);
        desc.height = uint32_t(size.height);
        desc.uses = rhi::UseSampled | rhi::UseCopyDest;
        desc.initialUse = rhi::UseSampled;
        desc.name = "previous scaled display";
        previous_display_ = device_->createTexture(desc);
        // The entry still describes the old texture until it is set again.
        descriptors_->set(6, previous_display_.get(), {}, false);
        previous_width_ = size.width;
        previous_height_ = size.height;
      }
      // The copy is recorded ahead of draw_scaled_picture, so it holds the picture of the call
      // before.
      list.use(*scaled_display_.texture, rhi::UseCopySource, -1);
      list.use(*previous_display_, rhi::UseCopyDest, -1);
      list.copyTexture(*previous_display_, 0, 0, *scaled_display_.texture, nullptr);
      list.use(*previous_display_, rhi::UseSampled, -1);
    }
    draw_scaled_picture(list, picture, kex1, kex1_key, size.width, size.height, frame3d);
    // These values feed prepare_last_crt below and any later redraw_beam, so they are set before
    // either runs.
    last_view_ = size.view;
    native_width_ = picture_width;
    native_height_ = picture_height;
    scaled_presented_ = true;
    list.use(*scaled_display_.texture, rhi::UseSampled, -1);
    // Display 1 is the CRT. With the beam off it still runs, on default timing.
    if (display_.display == 1) prepare_last_crt(list, display_, beam ? beam_ : BeamTiming{});
    begin_on_back_buffer(list);
    if (display_.display == 1) {
      draw_last_crt(list);
    } else {
      list.setViewport({size.view.x, size.view.y, size.view.width, size.view.height, 0, 1});
      draw_box(list, 3, size.view);
    }
    end_on_back_buffer(list);
    // Both timestamps must be written before they are resolved, and resolved before the list is
    // submitted; the pending flag then lets the next call read them.
    list.writeTimestamp(*timestamps_, 1);
    list.resolveTimestamps(*timestamps_, 0, 2);
    timestamps_pending_ = true;
    last_fence_ = device_->submit(list);
    // The beam depends on display refreshes, so its pictures wait for one; others are shown at
    // once.
    present_or_defer(beam ? rhi::PresentMode::PresentVsync : rhi::PresentMode::PresentImmediate);
    has_picture_ = true;
    last_scaled_ = true;
    last_aspect_ = area.aspect;
    return true;
  } catch (const rhi::Error& e) {
    kex1_cache_key_ = -1;  // a layer whose drawing failed is not kept
    error = e.what();
    return false;
  }
}

bool VulkanRenderer::present_pending(std::string& error) {
  // Having nothing to show counts as success.
  if (!present_pending_ || !swapchain_) return true;
  try {
    // Cleared first, so a failed present is not tried again. The mode follows the beam setting at
    // this moment, not the one at drawing time.
    present_pending_ = false;
    swapchain_->present(beam_on() ? rhi::PresentMode::PresentVsync : rhi::PresentMode::PresentImmediate);
    return true;
  } catch (const rhi::Error& e) {
    error = e.what();
    return false;
  }
}

bool VulkanRenderer::wait_frame(uint64_t& time, bool& waited) {
  time = 0;
  waited = false;
  if (!swapchain_) return false;
  try {
    rhi::FrameWait wait;
    const bool ready = swapchain_->waitFrameLatency(kFrameWaitMs, &wait);
    time = wait.timeNs;
    waited = wait.waited;
    // Lets the next wait_for_frame skip its wait. After a timeout the flag is left alone, so that
    // frame waits as usual.
    if (ready) frame_waited_ = true;
    return ready;
  } catch (const rhi::Error&) {
    return false;
  }
}

// Runs just the CRT pass again over the scaled picture already drawn, with new beam timing; the
// picture and its predecessor stay as they are.
bool VulkanRenderer::redraw_beam(const BeamTiming& timing, std::string& error) {
  if (!swapchain_ || !scaled_presented_ || display_.display != 1) {
    error = "redraw_beam: no scaled picture shown on a CRT display";
    return false;
  }
  try {
    prologue();
    wait_for_frame();
    rhi::CommandList& list = device_->beginCommandList();
    list.use(*scaled_display_.texture, rhi::UseSampled, -1);
    prepare_last_crt(list, display_, timing);
    begin_on_back_buffer(list);
    draw_last_crt(list);
    end_on_back_buffer(list);
    last_fence_ = device_->submit(list);
    // This frame takes the place of one still deferred, and is presented at once even when
    // presents are deferred.
    present_pending_ = false;
    swapchain_->present(rhi::PresentMode::PresentVsync);
    return true;
  } catch (const rhi::Error& e) {
    error = e.what();
    return false;
  }
}

int32_t VulkanRenderer::output_hdr_state() {
  // The answer is 1 for HDR10, 0 for standard, and -1 when there is no chain or the colour space
  // is another one.
  if (!swapchain_) return -1;
  switch (swapchain_->outputColorSpace()) {
    case rhi::ColorSpace::Hdr10:
      return 1;
    case rhi::ColorSpace::Standard:
      return 0;
    default:
      return -1;
  }
}

}  // namespace kelvarn::gfx

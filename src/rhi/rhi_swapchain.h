#pragma once
// A window's chain of back buffers, owned by its creator.
#include <cstdint>
#include <memory>

#include "rhi/rhi_objects.h"
#include "rhi/rhi_types.h"

namespace tovrel::rhi {

class Device;

class Swapchain {
 public:
  // Makes the swap chain of a window for a device of the Vulkan back end; `nativeWindow` is an SDL 2 window made
  // with SDL_WINDOW_VULKAN.
  static std::unique_ptr<Swapchain> create(Device& device, const SwapchainDesc& desc);

  virtual ~Swapchain() = default;
  virtual uint32_t width() const = 0;
  virtual uint32_t height() const = 0;
  virtual bool tearingAvailable() const = 0;
  virtual bool waitFrameLatency(uint32_t milliseconds, FrameWait* result) = 0;
  virtual Texture* backBuffer() = 0;
  virtual bool present(PresentMode mode) = 0;
  virtual void resize(uint32_t width, uint32_t height) = 0;
  virtual CompositionTiming compositionTiming() = 0;
  virtual ColorSpace outputColorSpace() = 0;
};

}  // namespace tovrel::rhi

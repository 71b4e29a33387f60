#pragma once
// A window's chain of back buffers, owned by its creator.
#include <cstdint>

#include "rhi/rhi_objects.h"
#include "rhi/rhi_types.h"

namespace tovrel::rhi {

class Swapchain {
 public:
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

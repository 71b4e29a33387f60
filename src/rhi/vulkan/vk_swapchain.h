#pragma once
// A window's swap chain on Vulkan: the window is an SDL 2 window made with SDL_WINDOW_VULKAN. Users draw into back
// buffers that are RGBA8 textures of the swap chain's own; `present` copies the current one into an image acquired
// from the window's chain (a blit when the window takes BGRA8) and presents that.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "rhi/rhi_swapchain.h"
#include "rhi/vulkan/vk_device.h"
#include "rhi/vulkan/vk_resources.h"

struct SDL_Window;

namespace tovrel::rhi::vulkan {

class VulkanSwapchain final : public Swapchain {
 public:
  VulkanSwapchain(DeviceImpl& device, const SwapchainDesc& desc);
  ~VulkanSwapchain() override;
  VulkanSwapchain(const VulkanSwapchain&) = delete;
  VulkanSwapchain& operator=(const VulkanSwapchain&) = delete;

  uint32_t width() const override { return width_; }
  uint32_t height() const override { return height_; }
  bool tearingAvailable() const override { return tearing_; }
  bool waitFrameLatency(uint32_t milliseconds, FrameWait* result) override;
  Texture* backBuffer() override { return buffers_[current_].get(); }
  bool present(PresentMode mode) override;
  void resize(uint32_t width, uint32_t height) override;
  CompositionTiming compositionTiming() override { return {}; }
  ColorSpace outputColorSpace() override { return hdr10_ ? ColorSpace::Hdr10 : ColorSpace::Standard; }

 private:
  // The window's chain in a present mode, at the window's drawable size; the old chain goes.
  void makeChain(VkPresentModeKHR mode);
  void destroyChain();
  void makeBackBuffers();
  // Records and submits the copy of the current back buffer into an acquired image.
  uint64_t copyInto(uint32_t image, VkSemaphore acquired, VkSemaphore copied);
  VkPresentModeKHR modeFor(PresentMode mode) const;

  DeviceImpl& device_;
  VulkanContext& context_;
  SDL_Window* window_;
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSurfaceFormatKHR format_{};
  std::vector<VkPresentModeKHR> modes_;
  bool hdr10_ = false;
  uint32_t count_, maxLatency_;
  bool tearing_ = false;
  uint32_t width_ = 0, height_ = 0;

  VkSwapchainKHR chain_ = VK_NULL_HANDLE;
  VkPresentModeKHR mode_ = VK_PRESENT_MODE_FIFO_KHR;
  VkExtent2D extent_{};
  bool stale_ = false;  // the window's chain is out of date or suboptimal: remade at the next present
  std::vector<VkImage> images_;
  std::vector<VkSemaphore> copied_;  // per image: the copy is done, the image can be presented
  // Acquire semaphores in a ring, each free again once the submission that waited on it is complete.
  std::vector<VkSemaphore> acquired_;
  std::vector<uint64_t> acquiredValues_;
  size_t nextAcquire_ = 0;

  std::vector<std::shared_ptr<TextureImpl>> buffers_;
  uint32_t current_ = 0;
  std::deque<uint64_t> copies_;  // the fence values of the last presents' copies, at most maxLatency
};

}  // namespace tovrel::rhi::vulkan

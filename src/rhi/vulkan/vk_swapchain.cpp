/*
 * Presents to an SDL window by copying: the application renders into textures owned here, and
 * present() copies or blits the current one into an acquired window image. This keeps the number,
 * size and format of the back buffers independent of what the surface offers. The window's chain
 * is rebuilt when its size or present mode changes or Vulkan reports it stale, while the back
 * buffers change only in resize(). Fence values of the copies tell when an acquire semaphore can
 * be used again and when waitFrameLatency() lets the next frame start.
 */
#include "rhi/vulkan/vk_swapchain.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_barriers.h"

namespace tovrel::rhi::vulkan {
namespace {

uint64_t steadyNs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

VkExtent2D drawableSize(SDL_Window* window) {
  int width = 0, height = 0;
  SDL_Vulkan_GetDrawableSize(window, &width, &height);
  // A size of 0 is kept, since present() takes it as a sign that there is nothing to show.
  return {uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0))};
}

VkSemaphore makeSemaphore(VulkanContext& context) {
  VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  VkSemaphore semaphore = VK_NULL_HANDLE;
  TOVREL_VK(context, vkCreateSemaphore(context.device, &info, nullptr, &semaphore));
  return semaphore;
}

VkImageMemoryBarrier2 imageBarrier(VkImage image, VkImageLayout from, VkImageLayout to) {
  VkImageMemoryBarrier2 b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  // The source stage matches the stage at which Queue::submit() waits for the acquire semaphore.
  // That chains the first layout change behind the wait; with an earlier source stage it could run
  // while the presentation engine still reads the image.
  b.srcStageMask = b.dstStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
  // Contents in the undefined layout are discarded, so there is no earlier write to make
  // available. On the way to presenting, the semaphore takes care of visibility, so no destination
  // access is named.
  b.srcAccessMask = from == VK_IMAGE_LAYOUT_UNDEFINED ? VK_ACCESS_2_NONE : VK_ACCESS_2_TRANSFER_WRITE_BIT;
  b.dstAccessMask = to == VK_IMAGE_LAYOUT_PRESENT_SRC_KHR ? VK_ACCESS_2_NONE : VK_ACCESS_2_TRANSFER_WRITE_BIT;
  b.oldLayout = from;
  b.newLayout = to;
  b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  return b;
}

}  // namespace

VulkanSwapchain::VulkanSwapchain(DeviceImpl& device, const SwapchainDesc& desc)
    : device_(device),
      context_(device.context()),
      window_(static_cast<SDL_Window*>(desc.nativeWindow)),
      count_(desc.bufferCount),
      maxLatency_(desc.maxLatency) {
  if (!window_ || SDL_GetWindowID(window_) == 0 || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_VULKAN))
    throwRule("Swapchain::create: nativeWindow is not a window");
  if (count_ < 2 || count_ > 4) throwRule("Swapchain::create: bufferCount is 2 to 4");
  if (maxLatency_ < 1 || maxLatency_ > count_) throwRule("Swapchain::create: maxLatency is 1 to bufferCount");
  VkExtent2D drawable = drawableSize(window_);
  // A width or height of 0 in the description takes that of the window.
  width_ = desc.width ? desc.width : drawable.width;
  height_ = desc.height ? desc.height : drawable.height;
  if (width_ == 0 || height_ == 0)
    throwRule("Swapchain::create: the size is 0 (give one, the window has no client area)");
  if (!SDL_Vulkan_CreateSurface(window_, context_.instance, &surface_))
    throwCall(VK_ERROR_INITIALIZATION_FAILED,
              ("SDL_Vulkan_CreateSurface(window, instance, &surface): " + std::string(SDL_GetError())).c_str());
  // A constructor that throws never reaches its destructor, so the chain and the surface are
  // released by hand here.
  try {
    VkBool32 presents = VK_FALSE;
    TOVREL_VK(context_, vkGetPhysicalDeviceSurfaceSupportKHR(context_.physical, context_.queueFamily, surface_,
                                                             &presents));
    if (!presents) throwRule("Swapchain::create: the device's queue cannot present to this window");
    uint32_t n = 0;
    TOVREL_VK(context_, vkGetPhysicalDeviceSurfaceFormatsKHR(context_.physical, surface_, &n, nullptr));
    std::vector<VkSurfaceFormatKHR> formats(n);
    TOVREL_VK(context_, vkGetPhysicalDeviceSurfaceFormatsKHR(context_.physical, surface_, &n, formats.data()));
    // RGBA8 wins wherever it stands in the list: a BGRA8 format is taken for the time being and
    // replaced by a later RGBA8 one, but once RGBA8 is held nothing replaces it. HDR10 support is
    // only noted and does not affect the choice.
    for (const VkSurfaceFormatKHR& f : formats) {
      hdr10_ |= f.colorSpace == VK_COLOR_SPACE_HDR10_ST2084_EXT;
      bool unorm = f.format == VK_FORMAT_R8G8B8A8_UNORM || f.format == VK_FORMAT_B8G8R8A8_UNORM;
      if (unorm && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR &&
          (format_.format != VK_FORMAT_R8G8B8A8_UNORM))
        format_ = f;
    }
    if (format_.format == VK_FORMAT_UNDEFINED)
      throwRule("Swapchain::create: the window takes neither RGBA8 nor BGRA8 UNORM images");
    TOVREL_VK(context_, vkGetPhysicalDeviceSurfacePresentModesKHR(context_.physical, surface_, &n, nullptr));
    modes_.resize(n);
    TOVREL_VK(context_, vkGetPhysicalDeviceSurfacePresentModesKHR(context_.physical, surface_, &n, modes_.data()));
    // Tearing counts as available only if it was asked for and the surface offers the immediate
    // mode.
    tearing_ = desc.tearing &&
               std::find(modes_.begin(), modes_.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes_.end();
    makeBackBuffers();
    makeChain(VK_PRESENT_MODE_FIFO_KHR);
  } catch (...) {
    destroyChain();
    vkDestroySurfaceKHR(context_.instance, surface_, nullptr);
    throw;
  }
}

VulkanSwapchain::~VulkanSwapchain() {
  try {
    device_.waitIdle();
  } catch (...) {
  }
  destroyChain();
  for (VkSemaphore s : acquired_) vkDestroySemaphore(context_.device, s, nullptr);
  buffers_.clear();
  // Vulkan requires a surface to outlive the swapchains made for it, so it goes after the chain.
  vkDestroySurfaceKHR(context_.instance, surface_, nullptr);
}

void VulkanSwapchain::makeBackBuffers() {
  // The old textures are released before new ones are made, so this object does not hold both sets
  // at once.
  buffers_.clear();
  TextureDesc d;
  d.format = Format::RGBA8Unorm;
  d.width = width_;
  d.height = height_;
  d.mips = 1;
  d.uses = UseRenderTarget | UseCopySource;
  d.name = "swap chain buffer";
  for (uint32_t i = 0; i < count_; ++i) buffers_.push_back(std::make_shared<TextureImpl>(context_, d, true));
  current_ = 0;
}

VkPresentModeKHR VulkanSwapchain::modeFor(PresentMode mode) const {
  auto offered = [&](VkPresentModeKHR m) { return std::find(modes_.begin(), modes_.end(), m) != modes_.end(); };
  // Needs no check against the offered modes, because present() refuses tearing when tearing_ is
  // false.
  if (mode == PresentMode::PresentTearing) return VK_PRESENT_MODE_IMMEDIATE_KHR;
  if (mode == PresentMode::PresentImmediate) {
    if (offered(VK_PRESENT_MODE_IMMEDIATE_KHR)) return VK_PRESENT_MODE_IMMEDIATE_KHR;
    if (offered(VK_PRESENT_MODE_MAILBOX_KHR)) return VK_PRESENT_MODE_MAILBOX_KHR;
  }
  // FIFO is the one mode Vulkan guarantees, which makes it the fallback for an immediate present
  // too.
  return VK_PRESENT_MODE_FIFO_KHR;
}

void VulkanSwapchain::makeChain(VkPresentModeKHR mode) {
  VkSurfaceCapabilitiesKHR caps;
  TOVREL_VK(context_, vkGetPhysicalDeviceSurfaceCapabilitiesKHR(context_.physical, surface_, &caps));
  VkExtent2D extent = caps.currentExtent;
  // UINT32_MAX means that the surface has no size of its own and takes that of the chain.
  if (extent.width == UINT32_MAX) extent = drawableSize(window_);
  extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
  extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
  // A maximum of 0 means no limit. With 3 back buffers and a surface minimum of 4 the chain gets 4
  // images; the two counts need not agree, as images are filled by copies.
  uint32_t images = std::max(caps.minImageCount, count_);
  if (caps.maxImageCount) images = std::min(images, caps.maxImageCount);

  VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  info.surface = surface_;
  info.minImageCount = images;
  info.imageFormat = format_.format;
  info.imageColorSpace = format_.colorSpace;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  // Without opaque support, x & -x keeps the lowest supported bit: 0b1100 gives 0b0100.
  info.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                            ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                            : VkCompositeAlphaFlagBitsKHR(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
  info.presentMode = mode;
  info.clipped = VK_TRUE;
  // The old chain is handed over here and must still exist during the call, so destroyChain()
  // follows the creation. It also clears chain_, so the new handle is stored after it.
  info.oldSwapchain = chain_;
  VkSwapchainKHR made = VK_NULL_HANDLE;
  TOVREL_VK(context_, vkCreateSwapchainKHR(context_.device, &info, nullptr, &made));
  destroyChain();
  chain_ = made;
  mode_ = mode;
  extent_ = extent;
  stale_ = false;
  uint32_t n = 0;
  TOVREL_VK(context_, vkGetSwapchainImagesKHR(context_.device, chain_, &n, nullptr));
  images_.resize(n);
  TOVREL_VK(context_, vkGetSwapchainImagesKHR(context_.device, chain_, &n, images_.data()));
  // One semaphore per image, because a present gives no fence value of its own: the semaphore is
  // free again once its image has been acquired anew.
  for (uint32_t i = 0; i < n; ++i) copied_.push_back(makeSemaphore(context_));
  // The image index is unknown before the acquire, so these semaphores form a ring of their own,
  // one longer than the image count: 3 images give 4. They outlive a rebuild and the ring only
  // grows. The value 0 makes the first wait on a slot return at once.
  while (acquired_.size() < n + 1) {
    acquired_.push_back(makeSemaphore(context_));
    acquiredValues_.push_back(0);
  }
}

// The old chain goes only once the GPU is done with its images and semaphores.
void VulkanSwapchain::destroyChain() {
  // With neither a chain nor semaphores, as on the first makeChain(), there is nothing to wait
  // for.
  if (chain_ || !copied_.empty()) device_.waitIdle();
  for (VkSemaphore s : copied_) vkDestroySemaphore(context_.device, s, nullptr);
  copied_.clear();
  if (chain_) vkDestroySwapchainKHR(context_.device, chain_, nullptr);
  chain_ = VK_NULL_HANDLE;
  images_.clear();
}

uint64_t VulkanSwapchain::copyInto(uint32_t image, VkSemaphore acquired, VkSemaphore copied) {
  Queue& queue = device_.queue();
  Queue::Allocator allocator;
  size_t index = queue.takeAllocator(allocator);
  try {
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    TOVREL_VK(context_, vkBeginCommandBuffer(allocator.buffer, &begin));
    VkImage target = images_[image];
    // The old contents can be dropped because both the copy and the blit below cover the whole
    // image.
    VkImageMemoryBarrier2 toCopy = imageBarrier(target, VK_IMAGE_LAYOUT_UNDEFINED,
                                                VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &toCopy;
    vkCmdPipelineBarrier2(allocator.buffer, &dependency);
    TextureImpl& source = *buffers_[current_];
    // present() has checked that the back buffer is in StateCommon, so this is its layout and it
    // needs no barrier here.
    VkImageLayout from = vulkanUse(StateCommon, true).layout;
    uint32_t width = std::min(width_, extent_.width), height = std::min(height_, extent_.height);
    // A copy moves raw bytes, so it needs the same channel order and size. Into BGRA8 it would
    // swap red and blue; a blit converts and scales, for example 1280x720 buffers to a 1920x1080
    // window.
    if (format_.format == VK_FORMAT_R8G8B8A8_UNORM && width_ == extent_.width && height_ == extent_.height) {
      VkImageCopy region{{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1}, {}, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1}, {},
                         {width, height, 1}};
      vkCmdCopyImage(allocator.buffer, source.handle(), from, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                     &region);
    } else {
      // BGRA8 windows, and windows whose size differs from the buffers' until they are resized.
      VkImageBlit region{};
      region.srcSubresource = region.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      region.srcOffsets[1] = {int32_t(width_), int32_t(height_), 1};
      region.dstOffsets[1] = {int32_t(extent_.width), int32_t(extent_.height), 1};
      vkCmdBlitImage(allocator.buffer, source.handle(), from, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                     &region, VK_FILTER_LINEAR);
    }
    VkImageMemoryBarrier2 toPresent = imageBarrier(target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                                   VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    dependency.pImageMemoryBarriers = &toPresent;
    vkCmdPipelineBarrier2(allocator.buffer, &dependency);
    TOVREL_VK(context_, vkEndCommandBuffer(allocator.buffer));
    // The copy waits for the acquire and signals the semaphore that the present waits for.
    return queue.execute(index, acquired, copied);
  } catch (...) {
    // Without this the allocator would stay marked kRecording after a failure.
    queue.freeAllocator(index);
    throw;
  }
}

bool VulkanSwapchain::present(PresentMode mode) {
  if (mode == PresentMode::PresentTearing && !tearing_)
    throwRule("Swapchain::present: Tearing needs tearingAvailable()");
  if (buffers_[current_]->states()[0] != StateCommon)
    throwRule("Swapchain::present: the back buffer is not in the present state (use(UsePresent) is its last use)");
  VkExtent2D drawable = drawableSize(window_);
  if (drawable.width == 0 || drawable.height == 0) return true;  // occluded: nothing is presented
  VkPresentModeKHR wanted = modeFor(mode);
  // The comparison is with the chain's extent, not with width_ and height_, so a resized window
  // gets a new chain while the back buffers keep their size and are stretched.
  if (wanted != mode_ || stale_ || drawable.width != extent_.width || drawable.height != extent_.height)
    makeChain(wanted);

  size_t slot = nextAcquire_;
  Queue& queue = device_.queue();
  // A semaphore may be passed to an acquire only when nothing pending uses it, so this waits for
  // the copy that last waited on this slot.
  queue.waitFor(acquiredValues_[slot]);
  uint32_t image = 0;
  VkResult acquired = vkAcquireNextImageKHR(context_.device, chain_, UINT64_MAX, acquired_[slot], VK_NULL_HANDLE,
                                            &image);
  // A failed acquire leaves the semaphore unsignalled, so the same slot serves the second try.
  // That try happens once; a further failure is reported.
  if (acquired == VK_ERROR_OUT_OF_DATE_KHR) {
    makeChain(wanted);
    acquired = vkAcquireNextImageKHR(context_.device, chain_, UINT64_MAX, acquired_[slot], VK_NULL_HANDLE, &image);
  }
  if (acquired < 0) context_.fail(acquired, "vkAcquireNextImageKHR(device, chain, UINT64_MAX, semaphore, 0, &image)");
  // A suboptimal acquire still delivers an image and signals the semaphore, so this frame is
  // presented and the rebuild is left to the next one.
  stale_ = acquired == VK_SUBOPTIMAL_KHR;

  uint64_t value = copyInto(image, acquired_[slot], copied_[image]);
  acquiredValues_[slot] = value;
  // The size is read afresh because makeChain() may have lengthened the ring.
  nextAcquire_ = (slot + 1) % acquired_.size();
  VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  info.waitSemaphoreCount = 1;
  info.pWaitSemaphores = &copied_[image];
  info.swapchainCount = 1;
  info.pSwapchains = &chain_;
  info.pImageIndices = &image;
  VkResult presented = queue.present(info);
  // The copy is already submitted, so an outdated chain is no failure here; it is rebuilt at the
  // next present.
  if (presented == VK_ERROR_OUT_OF_DATE_KHR || presented == VK_SUBOPTIMAL_KHR) stale_ = true;
  else if (presented < 0) context_.fail(presented, "vkQueuePresentKHR(queue, &info)");

  // Keeps the values of the last maxLatency_ copies: with a latency of 2, the values 10, 12 and 15
  // leave 12 and 15.
  copies_.push_back(value);
  while (copies_.size() > maxLatency_) copies_.pop_front();
  current_ = (current_ + 1) % count_;
  return false;
}

void VulkanSwapchain::resize(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) throwRule("Swapchain::resize: the size is 0");
  device_.waitIdle();
  // Checked before any member changes, so a refused resize leaves the old buffers and chain in
  // use.
  for (const auto& buffer : buffers_)
    if (buffer.use_count() != 1)
      throwRule(
          "Swapchain::resize: a back buffer is still held or retired elsewhere (the buffers are the swap chain's own)");
  width_ = width;
  height_ = height;
  makeBackBuffers();
  // The new size applies to the back buffers; the chain takes its extent from the surface again.
  makeChain(mode_);
}

// The frame can start once the copy of the present `maxLatency` presents back is done.
bool VulkanSwapchain::waitFrameLatency(uint32_t milliseconds, FrameWait* result) {
  // Until maxLatency_ presents have been made the value is 0, which is always reached, so the
  // first frames start at once.
  uint64_t value = copies_.size() == maxLatency_ ? copies_.front() : 0;
  Queue& queue = device_.queue();
  bool ready = queue.completed() >= value;
  bool waited = false;
  if (!ready && milliseconds != 0) {
    // UINT32_MAX waits without limit. Otherwise 16 ms become 16,000,000 ns; the cast comes first
    // because the product would overflow 32 bits from 4295 ms on.
    uint64_t timeout = milliseconds == UINT32_MAX ? UINT64_MAX : uint64_t(milliseconds) * 1'000'000;
    // waited is true only if the value arrived during this wait, not after a timeout or when it
    // had been reached before. With 0 milliseconds the method only polls.
    ready = waited = queue.waitFor(value, timeout);
  }
  if (result) *result = {waited, steadyNs()};
  return ready;
}

}  // namespace tovrel::rhi::vulkan

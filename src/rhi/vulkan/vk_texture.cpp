/*
 * Turns a TextureDesc into a single-layer 2D image with its own device memory, and hands out the
 * views that attachments and descriptors use. imageInfo checks the description and fills in the
 * create info, so a broken rule throws before a Vulkan object exists; the constructor then
 * creates, allocates and binds. Views are made on first request and kept, so repeated requests
 * return the same handle. The destructor releases the kept views before the image and its memory.
 */
#include "rhi/vulkan/vk_resources.h"

#include <string>

#include "rhi/copy_layout.h"
#include "rhi/format_table.h"
#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_barriers.h"
#include "rhi/vulkan/vk_formats.h"
#include "rhi/vulkan/vk_memory.h"
#include "rhi/vulkan/vk_shader_heap.h"

namespace tovrel::rhi::vulkan {
namespace {

std::string label(const char* name) { return name ? name : "?"; }

}  // namespace

VkImageCreateInfo imageInfo(const VulkanContext& context, const TextureDesc& desc) {
  std::string who = "createTexture '" + label(desc.name) + "': ";
  // A mip count of 0 is taken as 1.
  uint32_t mips = desc.mips ? desc.mips : 1;
  VkFormat format = vulkanFormat(desc.format);
  if (format == VK_FORMAT_UNDEFINED) throwRule(who + "format " + std::to_string(int(desc.format)) + " is not a format");
  if (desc.format == Format::D32S8 && mips > 1)
    throwRule(who + "a D32S8 texture has one mip, " + std::to_string(mips) + " asked");
  if (desc.width == 0 || desc.height == 0) throwRule(who + "the size is 0");
  uint32_t limit = context.properties.limits.maxImageDimension2D;
  if (desc.width > limit || desc.height > limit)
    throwRule(who + std::to_string(desc.width) + " x " + std::to_string(desc.height) + " is over the device's " +
              std::to_string(limit));
  // A chain halves down to 1 x 1, so a 256 x 64 image can have at most 9 levels; Vulkan rejects a
  // longer one.
  if (mips > fullMipCount(desc.width, desc.height))
    throwRule(who + std::to_string(mips) + " mips are past the chain of " + std::to_string(desc.width) + " x " +
              std::to_string(desc.height));

  VkFormatProperties support;
  vkGetPhysicalDeviceFormatProperties(context.physical, format, &support);
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {desc.width, desc.height, 1};
  info.mipLevels = mips;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  // Sampling is added whenever the format supports it, without being asked for; the attachment and
  // storage bits below come from desc.uses.
  if (support.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (desc.uses & UseRenderTarget) info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (desc.uses & UseDepthWrite) info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  if (desc.uses & UseStorage) info.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  // The contents start undefined, which is why the constructor sets each mip to StateUndefined; a
  // first use has to move the image to a real layout.
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  return info;
}

TextureImpl::TextureImpl(VulkanContext& context, const TextureDesc& desc, bool swapchainBuffer)
    : context_(context), swapchainBuffer_(swapchainBuffer) {
  desc_ = desc;
  VkImageCreateInfo info = imageInfo(context, desc);
  TOVREL_VK(context_, vkCreateImage(context_.device, &info, nullptr, &image_));
  // A constructor that throws never runs its destructor, so whatever was made by then is released
  // in the catch before the error goes on.
  try {
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(context_.device, image_, &needs);
    memory_ = allocateMemory(context_, needs, Memory::MemoryDevice, desc.name, "a texture", needs.size);
    TOVREL_VK(context_, vkBindImageMemory(context_.device, image_, memory_, 0));
  } catch (...) {
    vkDestroyImage(context_.device, image_, nullptr);
    vkFreeMemory(context_.device, memory_, nullptr);
    throw;
  }
  // Taken from the create info and not from desc.mips, which may still be 0.
  mips_ = info.mipLevels;
  states_.assign(mips_, StateUndefined);
  context_.name(VK_OBJECT_TYPE_IMAGE, uint64_t(image_), desc.name);
}

// Vulkan requires that the GPU has finished with the image and its views by now; nothing here
// waits for that.
TextureImpl::~TextureImpl() {
  if (attachment_) vkDestroyImageView(context_.device, attachment_, nullptr);
  for (const CachedView& cached : views_) {
    // The heap is told before the view goes, because the driver may give the same handle value to
    // a later view.
    if (context_.heap) context_.heap->forgetView(cached.view);
    vkDestroyImageView(context_.device, cached.view, nullptr);
  }
  vkDestroyImage(context_.device, image_, nullptr);
  vkFreeMemory(context_.device, memory_, nullptr);
}

// The size is the driver's requirement, with its padding and alignment, asked for once; 0 means
// not asked yet.
uint64_t TextureImpl::memoryBytes() {
  if (memoryBytes_ == 0) {
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(context_.device, image_, &needs);
    memoryBytes_ = needs.size;
  }
  return memoryBytes_;
}

VkImageAspectFlags TextureImpl::aspect() const {
  if (desc_.format == Format::D32S8) return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
  return desc_.format == Format::D32 ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

// Covers mip 0 alone and, for D32S8, both depth and stencil, unlike view(), which picks depth
// only.
VkImageView TextureImpl::attachmentView() {
  if (attachment_) return attachment_;
  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = image_;
  info.viewType = VK_IMAGE_VIEW_TYPE_2D;
  info.format = vulkanFormat(desc_.format);
  info.subresourceRange = {aspect(), 0, 1, 0, 1};
  TOVREL_VK(context_, vkCreateImageView(context_.device, &info, nullptr, &attachment_));
  return attachment_;
}

// A negative mip asks for the whole chain. On a 5-mip texture, view(-1, false) spans levels 0 to
// 4, view(2, false) spans level 2 alone, and view(5, false) throws. The cache is searched before
// the checks, which is sound because a view enters it only after passing them.
VkImageView TextureImpl::view(int8_t mip, bool storage) {
  // A storage view of every mip is a view of mip 0: storage images have one level.
  if (storage && mip < 0) mip = 0;
  for (const CachedView& cached : views_)
    if (cached.mip == mip && cached.storage == storage) return cached.view;
  FormatInfo format = formatInfo(desc_.format);
  if (storage && format.depth) throwRule("DescriptorSet::set: depth texture '" + label(desc_.name) + "' has no storage view");
  // The sign is tested first: -1 cast to uint32_t would be 4294967295 and look past the end.
  if (mip >= 0 && uint32_t(mip) >= mips_)
    throwRule("DescriptorSet::set: mip " + std::to_string(mip) + " is past the " + std::to_string(mips_) +
              " mips of '" + label(desc_.name) + "'");
  VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  info.image = image_;
  info.viewType = VK_IMAGE_VIEW_TYPE_2D;
  info.format = vulkanFormat(desc_.format);
  // Depth textures are sampled through their depth aspect.
  info.subresourceRange.aspectMask = format.depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
  info.subresourceRange.baseMipLevel = mip < 0 ? 0 : uint32_t(mip);
  info.subresourceRange.levelCount = mip < 0 ? mips_ : 1;
  info.subresourceRange.layerCount = 1;
  VkImageView view = VK_NULL_HANDLE;
  TOVREL_VK(context_, vkCreateImageView(context_.device, &info, nullptr, &view));
  views_.push_back({mip, storage, view});
  return view;
}

}  // namespace tovrel::rhi::vulkan

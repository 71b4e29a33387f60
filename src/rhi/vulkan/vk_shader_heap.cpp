/*
 * Keeps the descriptors that shaders index, as a CPU array of entries mirrored into one or more
 * descriptor sets. write() changes the CPU copy first, then asks HeapVersions which set may be
 * written, given how far the queue has completed, and brings that set up to date. The position of
 * a set in sets_ is its version number. The forget methods go through write() too, so a destroyed
 * view or buffer does not linger in the CPU copy and get written into a later version.
 */
#include "rhi/vulkan/vk_shader_heap.h"

#include <algorithm>

namespace tovrel::rhi::vulkan {
namespace {

constexpr VkShaderStageFlags kStages = VK_SHADER_STAGE_ALL;

// s0 point clamp, s1 point wrap, s2 linear clamp, s3 linear wrap, s4 anisotropic clamp, s5 anisotropic wrap.
VkSamplerCreateInfo samplerInfo(int which, float anisotropy) {
  VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  bool point = which < 2;
  // Odd numbers wrap and even ones clamp: 3 is linear with repeat, 4 is anisotropic with clamp.
  VkSamplerAddressMode address = which % 2 ? VK_SAMPLER_ADDRESS_MODE_REPEAT : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  info.magFilter = info.minFilter = point ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
  info.mipmapMode = point ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
  info.addressModeU = info.addressModeV = info.addressModeW = address;
  // At a level of 1 the anisotropic samplers fall back to plain linear ones, so s4 then equals s2.
  info.anisotropyEnable = which >= 4 && anisotropy > 1 ? VK_TRUE : VK_FALSE;
  info.maxAnisotropy = info.anisotropyEnable ? anisotropy : 1.0f;
  info.minLod = 0;
  info.maxLod = VK_LOD_CLAMP_NONE;
  info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
  return info;
}

}  // namespace

ShaderHeap::ShaderHeap(VulkanContext& context, Queue& queue, int32_t maxAnisotropy, bool anisotropy)
    : context_(context), queue_(queue), entries_(kHeapEntries), ranges_(kHeapEntries) {
  // A negative request means the maximum of 16, 0 means 1, and larger values are cut: -1 gives 16,
  // 0 gives 1, 32 gives 16. The device's own limit is applied next.
  int32_t clamped = maxAnisotropy <= 0 ? (maxAnisotropy == 0 ? 1 : 16) : std::min(maxAnisotropy, 16);
  float level = anisotropy ? std::min(float(clamped), context.properties.limits.maxSamplerAnisotropy) : 1.0f;
  for (int i = 0; i < 6; ++i) {
    VkSamplerCreateInfo info = samplerInfo(i, level);
    TOVREL_VK(context_, vkCreateSampler(context_.device, &info, nullptr, &samplers_[i]));
  }
  // The layout takes the samplers as immutable, so all six must exist before it is created.
  VkDescriptorSetLayoutBinding bindings[5] = {
      {0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kHeapEntries, kStages, nullptr},
      {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kHeapEntries, kStages, nullptr},
      {2, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, kHeapEntries, kStages, nullptr},
      {3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kHeapBuffers, kStages, nullptr},
      {4, VK_DESCRIPTOR_TYPE_SAMPLER, 6, kStages, samplers_.data()},
  };
  VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  info.bindingCount = 5;
  info.pBindings = bindings;
  TOVREL_VK(context_, vkCreateDescriptorSetLayout(context_.device, &info, nullptr, &layout_));
  makeSet();
  // Descriptors are undefined until written, so the first set gets all its entries, still null,
  // before anything can bind it.
  update(sets_[0].set, 0, kHeapEntries);
}

ShaderHeap::~ShaderHeap() {
  for (VersionSet& v : sets_) vkDestroyDescriptorPool(context_.device, v.pool, nullptr);
  vkDestroyDescriptorSetLayout(context_.device, layout_, nullptr);
  // The samplers go last because the layout and the sets were built with them.
  for (VkSampler s : samplers_) vkDestroySampler(context_.device, s, nullptr);
}

void ShaderHeap::makeSet() {
  // Each set has a pool of its own, sized for exactly one: 64 sampled images for bindings 0 and 1,
  // 32 storage images, 12 buffers and 6 samplers. Destroying the pool therefore frees the set.
  VkDescriptorPoolSize sizes[4] = {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 2 * kHeapEntries},
                                   {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, kHeapEntries},
                                   {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kHeapBuffers},
                                   {VK_DESCRIPTOR_TYPE_SAMPLER, 6}};
  VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  info.maxSets = 1;
  info.poolSizeCount = 4;
  info.pPoolSizes = sizes;
  VersionSet made;
  TOVREL_VK(context_, vkCreateDescriptorPool(context_.device, &info, nullptr, &made.pool));
  VkDescriptorSetAllocateInfo alloc{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  alloc.descriptorPool = made.pool;
  alloc.descriptorSetCount = 1;
  alloc.pSetLayouts = &layout_;
  VkResult result = vkAllocateDescriptorSets(context_.device, &alloc, &made.set);
  if (result < 0) {
    vkDestroyDescriptorPool(context_.device, made.pool, nullptr);
    context_.fail(result, "vkAllocateDescriptorSets(context_.device, &alloc, &made.set)");
  }
  sets_.push_back(made);
}

// Writes entries [first, first + count) of the CPU copy into a version; null views and buffers are null
// descriptors.
void ShaderHeap::update(VkDescriptorSet set, uint32_t first, uint32_t count) {
  // The writes below point into these arrays, so they must stay alive and unresized until
  // vkUpdateDescriptorSets returns. Binding 4 needs no write, as its samplers are immutable.
  std::vector<VkDescriptorImageInfo> sampled(count), sampledInteger(count), storage(count);
  std::vector<VkDescriptorBufferInfo> buffers(count);
  std::vector<VkWriteDescriptorSet> writes;
  for (uint32_t i = 0; i < count; ++i) {
    const Entry& e = entries_[first + i];
    sampled[i] = {VK_NULL_HANDLE, e.integer ? VK_NULL_HANDLE : e.sampled, VK_IMAGE_LAYOUT_GENERAL};
    sampledInteger[i] = {VK_NULL_HANDLE, e.integer ? e.sampled : VK_NULL_HANDLE, VK_IMAGE_LAYOUT_GENERAL};
    storage[i] = {VK_NULL_HANDLE, e.storage, VK_IMAGE_LAYOUT_GENERAL};
    // Vulkan requires a null buffer descriptor to have offset 0 and the range VK_WHOLE_SIZE.
    buffers[i] = {e.buffer, 0, e.buffer ? e.range : VK_WHOLE_SIZE};
  }
  auto add = [&](uint32_t binding, VkDescriptorType type, uint32_t n, const VkDescriptorImageInfo* images,
                 const VkDescriptorBufferInfo* bufferInfos) {
    // A write with a descriptor count of 0 is not valid, so it is dropped.
    if (n == 0) return;
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.dstBinding = binding;
    w.dstArrayElement = first;
    w.descriptorCount = n;
    w.descriptorType = type;
    w.pImageInfo = images;
    w.pBufferInfo = bufferInfos;
    writes.push_back(w);
  };
  add(0, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, count, sampled.data(), nullptr);
  add(1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, count, sampledInteger.data(), nullptr);
  add(2, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, count, storage.data(), nullptr);
  // Binding 3 is shorter than the others. A full update writes 12 buffers, entry 10 alone writes
  // one, and entry 20 writes none; the comparison also keeps the unsigned subtraction from
  // wrapping.
  uint32_t bufferCount = first < kHeapBuffers ? std::min(count, kHeapBuffers - first) : 0;
  add(3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, bufferCount, nullptr, buffers.data());
  vkUpdateDescriptorSets(context_.device, uint32_t(writes.size()), writes.data(), 0, nullptr);
}

void ShaderHeap::write(uint32_t index, const Entry& entry) {
  // Stored before the target is chosen, since a full update reads every entry back from this copy.
  // The index must be below kHeapEntries.
  entries_[index] = entry;
  HeapVersions::Target target = versions_.writeTarget(queue_.completed());
  // A new version needs its set appended before sets_ is indexed with it.
  if (target.made) makeSet();
  // After a move the chosen set may lack earlier writes, so all 32 entries are written; otherwise
  // the one changed entry is enough.
  if (target.moved) update(sets_[target.version].set, 0, kHeapEntries);
  else update(sets_[target.version].set, index, 1);
}

// A match clears the whole entry, including its other view and its buffer. The handle must be a
// real one, as VK_NULL_HANDLE would match entries with an unused view.
void ShaderHeap::forgetView(VkImageView view) {
  for (uint32_t i = 0; i < kHeapEntries; ++i)
    if (entries_[i].sampled == view || entries_[i].storage == view) write(i, Entry{});
}

void ShaderHeap::forgetBuffer(VkBuffer buffer) {
  for (uint32_t i = 0; i < kHeapEntries; ++i)
    if (entries_[i].buffer == buffer) write(i, Entry{});
}

}  // namespace tovrel::rhi::vulkan

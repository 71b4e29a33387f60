#pragma once
// The words of one of the renderer's integer textures (the scaled KEX1 framebuffer, the KEX1 colour layer),
// copied back by a command list of the test's own; empty when the texture does not exist.
#include <cstring>
#include <vector>

#include "gfx/vulkan_renderer.h"

namespace kelvarn::gfx {

template <class Word>
std::vector<Word> read_texture_words(VulkanRenderer& renderer, tovrel::rhi::Texture* texture) {
  namespace rhi = tovrel::rhi;
  if (texture == nullptr) return {};
  rhi::Device& device = renderer.device();
  const uint32_t width = texture->desc().width, height = texture->desc().height;
  const rhi::CopyLayout layout = device.copyLayout(texture->desc().format, width, height, 0);
  const auto buffer = device.createBuffer({layout.offset + layout.totalBytes, rhi::Memory::MemoryReadback,
                                           rhi::UseCopyDest, 0, 0, "texture test readback"},
                                          nullptr, 0);
  rhi::CommandList& list = device.beginCommandList();
  list.use(*texture, rhi::UseCopySource, -1);
  list.copyTextureToBuffer(*buffer, layout, *texture, 0);
  list.use(*texture, rhi::UseSampled, -1);
  device.wait(device.submit(list));
  std::vector<Word> words(size_t(width) * height);
  const auto* bytes = static_cast<const uint8_t*>(buffer->mapped()) + layout.offset;
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(&words[size_t(y) * width], bytes + y * layout.rowPitch, width * sizeof(Word));
  return words;
}

inline std::vector<uint16_t> read_scaled_layer(VulkanRenderer& renderer) {
  return read_texture_words<uint16_t>(renderer, renderer.scaled_kex1_framebuffer());
}

}  // namespace kelvarn::gfx

#pragma once
// The words of one of the renderer's integer textures (the scaled KEX1 framebuffer, the KEX1 colour layer),
// copied back by a command list of the test's own; empty when the texture does not exist.
#include <vector>

#include "gfx/lavapipe_fixture.h"
#include "gfx/vulkan_renderer.h"

namespace kelvarn::gfx {

template <class Word>
std::vector<Word> read_texture_words(VulkanRenderer& renderer, tovrel::rhi::Texture* texture) {
  if (texture == nullptr) return {};
  return read_texture<Word>(renderer.device(), texture, texture->desc().format);
}

inline std::vector<uint16_t> read_scaled_layer(VulkanRenderer& renderer) {
  return read_texture_words<uint16_t>(renderer, renderer.scaled_kex1_framebuffer());
}

}  // namespace kelvarn::gfx

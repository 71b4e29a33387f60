/*
 * Gives each test a renderer of its own on the software Vulkan device and turns the messages its
 * device collected into test failures. SetUp makes the renderer and stops the test if that fails
 * or the validation layer is missing; TearDown reads the messages. The template below copies a
 * texture back to the CPU through the same device.
 */
#pragma once
// A renderer on lavapipe with the validation layer on: every test fails on any message it collected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/vulkan_renderer.h"
#include "rhi/lavapipe.h"

namespace kelvarn::gfx {

struct LavapipeRenderer : ::testing::Test {
  std::unique_ptr<VulkanRenderer> renderer;

  void SetUp() override {
    tovrel::rhi::test::useLavapipe();
    setenv("KELVARN_GPU_CAPS", "debug", 1);
    renderer = std::make_unique<VulkanRenderer>();
    std::string error;
    // The capture ends before the first ASSERT, which returns from SetUp, so a failure never
    // leaves stderr redirected. The variable is set only around the start of the renderer.
    testing::internal::CaptureStderr();
    const bool made = renderer->init_renderer(true, error);
    const std::string line = testing::internal::GetCapturedStderr();
    unsetenv("KELVARN_GPU_CAPS");
    ASSERT_TRUE(made) << error;
    ASSERT_TRUE(renderer->device().debugLayerOn()) << "the validation layer is not installed";
    EXPECT_NE(line.find("gpu caps: shader model 0x"), std::string::npos) << line;
    EXPECT_NE(line.find(", debug layer 1\n"), std::string::npos) << line;
  }
  void TearDown() override {
    // Work still running could add messages, so the device goes idle before they are read.
    renderer->device().waitIdle();
    for (const auto& m : renderer->device().debugMessages()) ADD_FAILURE() << m.text;
  }
};

// The texels of a texture in its sampled use, one Word each, copied back by a list of the test's own; empty
// for a null texture.
template <class Word>
std::vector<Word> read_texture(tovrel::rhi::Device& device, tovrel::rhi::Texture* texture,
                               tovrel::rhi::Format format) {
  namespace rhi = tovrel::rhi;
  if (texture == nullptr) return {};
  const uint32_t width = texture->desc().width, height = texture->desc().height;
  const rhi::CopyLayout layout = device.copyLayout(format, width, height, 0);
  const auto buffer = device.createBuffer({layout.offset + layout.totalBytes, rhi::Memory::MemoryReadback,
                                           rhi::UseCopyDest, 0, 0, "test texture readback"},
                                          nullptr, 0);
  rhi::CommandList& list = device.beginCommandList();
  list.use(*texture, rhi::UseCopySource, -1);
  list.copyTextureToBuffer(*buffer, layout, *texture, 0);
  // Puts the texture back in its sampled use, as it was taken to be on entry, so later draws can
  // go on reading it.
  list.use(*texture, rhi::UseSampled, -1);
  device.wait(device.submit(list));
  std::vector<Word> words(size_t(width) * height);
  const auto* bytes = static_cast<const uint8_t*>(buffer->mapped()) + layout.offset;
  // Rows in the buffer lie rowPitch bytes apart, which may be more than a row of texels, so each
  // is copied alone.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(&words[size_t(y) * width], bytes + y * layout.rowPitch, width * sizeof(Word));
  return words;
}

}  // namespace kelvarn::gfx

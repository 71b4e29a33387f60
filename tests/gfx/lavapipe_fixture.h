#pragma once
// A renderer on lavapipe with the validation layer on: every test fails on any message it collected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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
    renderer->device().waitIdle();
    for (const auto& m : renderer->device().debugMessages()) ADD_FAILURE() << m.text;
  }
};

}  // namespace kelvarn::gfx

/*
 * Checks the small decisions made around creating a renderer: how switch strings and capability
 * tokens become options, how the device is described in a log line, and how a buffer pair grows.
 * The parsing tests need no device; the last two create one through the lavapipe helper.
 */
#include <gtest/gtest.h>

#include "gfx/renderer_setup.h"
#include "rhi/lavapipe.h"

namespace kelvarn::gfx {
namespace {

// The defaults differ: the first and third switches need a leading 1, while the second stays on
// for null or an empty string and goes off at a leading 0.
TEST(RendererSwitches, OnlyTheLeadingCharacterCounts) {
  EXPECT_EQ(renderer_switches(nullptr, nullptr, nullptr), (RendererSwitches{false, true, false}));
  EXPECT_EQ(renderer_switches("1", "1", "1"), (RendererSwitches{true, true, true}));
  EXPECT_EQ(renderer_switches("true", "0x", "yes"), (RendererSwitches{false, false, false}));
  EXPECT_EQ(renderer_switches("10", "", "1x"), (RendererSwitches{true, true, true}));
}

// Tokens are found inside a longer string too: "xsm65gbv" gives both the 0x65 cap and GPU
// validation, which brings the debug layer with it.
TEST(RendererDeviceOptions, AdapterAndGpuCapsTokens) {
  const auto plain = renderer_device_options(false, nullptr);
  EXPECT_EQ(plain.adapter, "");
  EXPECT_FALSE(plain.debugLayer || plain.gpuValidation || plain.noRov);
  EXPECT_EQ(plain.shaderModelCap, 0);
  EXPECT_EQ(plain.maxAnisotropy, 1);
  EXPECT_EQ(plain.releaseBudgetMs, 0.5);
  EXPECT_EQ(renderer_device_options(true, nullptr).adapter, "warp");
  const auto caps = renderer_device_options(true, "norov debug");
  EXPECT_TRUE(caps.noRov && caps.debugLayer);
  EXPECT_FALSE(caps.gpuValidation);
  const auto gbv = renderer_device_options(false, "xsm65gbv");
  EXPECT_TRUE(gbv.debugLayer && gbv.gpuValidation);
  EXPECT_EQ(gbv.shaderModelCap, 0x65);
}

// The shader model is read back from the device, since it depends on the driver.
TEST(RendererDeviceOptions, CapsLineNamesTheDevice) {
  auto device = tovrel::rhi::test::makeDevice(renderer_device_options(true, "norov debug"));
  EXPECT_EQ(gpu_caps_line(*device), "gpu caps: shader model 0x" +
                                        [&] { char b[16]; std::snprintf(b, sizeof b, "%X", unsigned(device->caps().shaderModel)); return std::string(b); }() +
                                        ", rasterizer-ordered views 0, debug layer 1\n");
}

// One byte past 64 KB doubles the capacity. A smaller request must keep the same buffer object,
// which the pointer comparison shows and the capacity alone could not.
TEST(BufferPairGrowth, PowersOfTwoFrom64KbThatAreKept) {
  auto device = tovrel::rhi::test::makeDevice();
  BufferPair pair;
  grow(*device, pair, 1, "pair");
  EXPECT_EQ(pair.capacity, 0x10000u);
  EXPECT_EQ(pair.gpu->desc().size, 0x10000u);
  EXPECT_EQ(pair.upload->desc().size, 0x10000u);
  EXPECT_NE(pair.upload->mapped(), nullptr);
  grow(*device, pair, 0x10001, "pair");
  EXPECT_EQ(pair.capacity, 0x20000u);
  const auto* kept = pair.gpu.get();
  grow(*device, pair, 0x100, "pair");
  EXPECT_EQ(pair.capacity, 0x20000u);
  EXPECT_EQ(pair.gpu.get(), kept);
}

}  // namespace
}  // namespace kelvarn::gfx

// The shader build: HLSL compiled to SPIR-V and found by name.
#include <gtest/gtest.h>

#include <string>

#include "rhi/rhi_error.h"
#include "rhi/shader_code.h"

namespace tovrel::rhi {
namespace {

TEST(ShaderCode, CompiledShadersAreFoundByName) {
  ShaderCode fill = shader_code("fill");
  ASSERT_NE(fill.words, nullptr);
  EXPECT_EQ(fill.words[0], 0x07230203u);  // the SPIR-V magic number
  EXPECT_EQ(fill.words[1], 0x00010300u);  // SPIR-V 1.3, which Vulkan 1.3 takes
  EXPECT_GT(fill.size, 20u);
  EXPECT_EQ(fill.size % 4, 0u);
  EXPECT_STREQ(fill.entry, "fill_main");
  try {
    shader_code("missing");
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("shader_code: no shader is named 'missing'", 0), 0u);
  }
}

}  // namespace
}  // namespace tovrel::rhi

// Compute on lavapipe with the validation layer: a layout of constants and a root storage buffer, a pipeline from
// the shader build, a dispatch, and the results read back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rhi/lavapipe.h"
#include "rhi/rhi_error.h"
#include "rhi/shader_code.h"

namespace tovrel::rhi {
namespace {

using test::failure;

struct ComputeDevice : test::ValidatedDevice {
  Layout layout = [] {
    Layout l;
    l.name = "fill";
    l.count = 2;
    l.entries[0] = {EntryKind::RootConstants, 0, 1, Visibility::All};
    l.entries[1] = {EntryKind::StorageBuffer, 0, 0, Visibility::All};
    return l;
  }();
  Shader fill() {
    ShaderCode code = shader_code("fill");
    return {"fill", code.entry, code.words, code.size};
  }
};

TEST_F(ComputeDevice, ConstantsAndARootBufferReachTheShader) {
  auto pipeline = device->computePipeline(layout, fill());
  EXPECT_EQ(pipeline->kind(), ObjectKind::Pipeline);
  auto output = device->createBuffer({64, Memory::MemoryDevice, UseStorage | UseCopySource, 0, 0, "out"}, nullptr, 0);
  auto readback = device->createBuffer({64, Memory::MemoryReadback, UseCopyDest, 0, 0, "back"}, nullptr, 0);
  CommandList& list = device->beginCommandList();
  list.setPipeline(*pipeline);
  const uint32_t add = 100;
  list.setConstants(0, &add, 1, 0);
  list.use(*output, UseStorage);
  list.setBuffer(0, output.get(), 16, true);  // from element 4 on
  list.dispatch(2, 1, 1);
  list.use(*output, UseCopySource);
  list.copyBuffer(*readback, 0, *output, 0, 64);
  device->wait(device->submit(list));
  uint32_t words[16];
  std::memcpy(words, readback->mapped(), 64);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(words[4 + i], i * 3 + 100) << i;
}

TEST_F(ComputeDevice, BindingErrors) {
  auto pipeline = device->computePipeline(layout, fill());
  auto buffer = device->createBuffer({64, Memory::MemoryDevice, UseStorage, 0, 0, "b"}, nullptr, 0);
  CommandList& list = device->beginCommandList();
  uint32_t values[4] = {};
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case before[] = {
      {[&] { list.setConstants(0, values, 1, 0); }, "setConstants: register 0 is not in layout '(none bound)'"},
      {[&] { list.dispatch(1, 1, 1); }, "CommandList::dispatch: no compute pipeline is bound"},
  };
  for (const Case& c : before) EXPECT_EQ(failure(c.call).rfind(c.message, 0), 0u) << failure(c.call);
  list.setPipeline(*pipeline);
  const Case after[] = {
      {[&] { list.setConstants(32, values, 1, 0); }, "setConstants: register 32 is not in layout 'fill'"},
      {[&] { list.setConstants(0, values, 2, 0); }, "setConstants: values 0 to 2 are past register 0's 1 constants"},
      {[&] { list.setBuffer(0, buffer.get(), 0, false); }, "setBuffer: register 0 is not in layout 'fill'"},
      {[&] { list.setBuffer(0, buffer.get(), 4, true); },
       "setBuffer: offset 4 is not a multiple of the device's 16-byte buffer alignment"},
      {[&] { list.setBuffer(0, buffer.get(), 64, true); }, "setBuffer: offset 64 is past the buffer's 64 bytes"},
  };
  for (const Case& c : after) EXPECT_EQ(failure(c.call).rfind(c.message, 0), 0u) << failure(c.call);
  device->wait(device->submit(list));

  Shader none{"empty", "main", nullptr, 0};
  EXPECT_EQ(failure([&] { device->computePipeline(layout, none); })
                .rfind("computePipeline: shader 'empty' has no bytecode", 0),
            0u);
  Shader unnamed = fill();
  unnamed.entry = nullptr;
  EXPECT_EQ(failure([&] { device->computePipeline(layout, unnamed); })
                .rfind("computePipeline: shader 'fill' has no entry point", 0),
            0u);
  Layout big;
  big.name = "big";
  big.count = 16;
  for (uint8_t i = 0; i < 16; ++i) big.entries[i] = {EntryKind::RootConstants, i, 3, Visibility::All};
  // Valid by the slot rule (50 of 64), but 192 push-constant bytes are more than this device's 128.
  EXPECT_EQ(failure([&] { device->computePipeline(big, fill()); })
                .rfind("layout 'big' is not valid on this device (192 of 128 push-constant bytes)", 0),
            0u);
}

}  // namespace
}  // namespace tovrel::rhi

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

// Runs shaders from the shader build on a real device and compares the words they write. Each run
// follows the same path: set the pipeline, bind constants and buffers by register, dispatch, copy
// the output into readback memory, submit, and wait before reading the mapped bytes. Uses declared
// between those steps supply the barriers. The last test makes calls that must be refused and
// checks the start of each message.
struct ComputeDevice : test::ValidatedDevice {
  // Both entries may take register 0 because constants and storage buffers are numbered
  // separately. The constants entry holds one 32-bit value.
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
  // The shader writes to device memory and the results are read through a second, mapped buffer,
  // so this one needs both the storage and the copy-source use.
  auto output = device->createBuffer({64, Memory::MemoryDevice, UseStorage | UseCopySource, 0, 0, "out"}, nullptr, 0);
  auto readback = device->createBuffer({64, Memory::MemoryReadback, UseCopyDest, 0, 0, "back"}, nullptr, 0);
  CommandList& list = device->beginCommandList();
  // The pipeline comes first because setConstants and setBuffer look registers up in the bound
  // pipeline's layout.
  list.setPipeline(*pipeline);
  const uint32_t add = 100;
  list.setConstants(0, &add, 1, 0);
  list.use(*output, UseStorage);
  list.setBuffer(0, output.get(), 16, true);  // from element 4 on
  list.dispatch(2, 1, 1);
  // Changing from storage to copy source makes the copy wait for the shader's writes.
  list.use(*output, UseCopySource);
  list.copyBuffer(*readback, 0, *output, 0, 64);
  device->wait(device->submit(list));
  uint32_t words[16];
  std::memcpy(words, readback->mapped(), 64);
  // Output starts at word 4 because the binding offset is 16 bytes. The last word checked, for i =
  // 7, is 7 * 3 + 100 = 121. Words 0 to 3 are not compared.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(words[4 + i], i * 3 + 100) << i;
}

// The shared header's big-endian reads of a byte-address buffer and its heap accessors, checked word by word.
TEST_F(ComputeDevice, TheSharedHeaderReadsBigEndianWordsAndTheHeap) {
  Layout reads;
  reads.name = "reads";
  reads.count = 3;
  reads.entries[0] = {EntryKind::RootConstants, 0, 1, Visibility::All};
  reads.entries[1] = {EntryKind::ReadOnlyBuffer, 0, 0, Visibility::All};
  reads.entries[2] = {EntryKind::StorageBuffer, 0, 0, Visibility::All};
  ShaderCode code = shader_code("header");
  auto pipeline = device->computePipeline(reads, {"header", code.entry, code.words, code.size});

  // Read big-endian, the first four bytes give 0x12345678, where a plain little-endian load would
  // give 0x78563412.
  const uint8_t guest[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  auto image = device->createBuffer({16, Memory::MemoryUpload, UseConstant, 0, 0, "guest"}, guest, sizeof guest);
  // A 2 x 2 RGBA8 picture and a 2 x 1 R32Uint one, uploaded from one buffer.
  CopyLayout colourLayout = device->copyLayout(Format::RGBA8Unorm, 2, 2, 0);
  // This picture's data starts at byte 1024 of the shared upload buffer, so its second texel lies
  // at 1024 + 4.
  CopyLayout uintLayout = device->copyLayout(Format::R32Uint, 2, 1, 1024);
  std::vector<uint8_t> texels(2048, 0);
  const uint8_t right[4] = {10, 20, 30, 40}, below[4] = {50, 60, 70, 80};
  // Byte 4 is texel (1, 0). The next copy goes one row pitch in, which is texel (0, 1), since rows
  // are padded and do not follow each other directly.
  std::memcpy(&texels[4], right, 4);
  std::memcpy(&texels[colourLayout.rowPitch], below, 4);
  const uint32_t word = 0xCAFEF00D;
  std::memcpy(&texels[1024 + 4], &word, 4);
  auto upload = device->createBuffer({2048, Memory::MemoryUpload, UseCopySource, 0, 0, "texels"}, texels.data(), 2048);
  TextureDesc d;
  d.width = d.height = 2;
  d.uses = UseSampled | UseCopyDest;
  d.name = "colour";
  auto colour = device->createTexture(d);
  // The description is reused, so the second texture keeps the width of 2 and the same uses.
  d.format = Format::R32Uint;
  d.height = 1;
  d.name = "words";
  auto words = device->createTexture(d);
  auto set = device->createDescriptorSet(2, "reads");
  set->set(0, colour.get(), TextureView{}, false);
  set->set(1, words.get(), TextureView{}, false);
  auto output = device->createBuffer({64, Memory::MemoryDevice, UseStorage | UseCopySource, 0, 0, "out"}, nullptr, 0);
  auto readback = device->createBuffer({64, Memory::MemoryReadback, UseCopyDest, 0, 0, "back"}, nullptr, 0);

  CommandList& list = device->beginCommandList();
  list.use(*colour, UseCopyDest, -1);
  list.use(*words, UseCopyDest, -1);
  list.copyBufferToTexture(*colour, 0, *upload, colourLayout, 0, 0);
  list.copyBufferToTexture(*words, 0, *upload, uintLayout, 0, 0);
  // The uploads must be finished and the textures readable before the dispatch samples them, hence
  // a second use for each.
  list.use(*colour, UseComputeRead, -1);
  list.use(*words, UseComputeRead, -1);
  list.use(*output, UseStorage);
  list.setPipeline(*pipeline);
  // The shader receives the set's place in the descriptor heap as a constant and finds both
  // textures from there.
  uint32_t entry = set->heapIndex();
  list.setConstants(0, &entry, 1, 0);
  // Both calls name register 0, and the last argument decides between them: false binds the
  // read-only buffer, true the storage buffer.
  list.setBuffer(0, image.get(), 0, false);
  list.setBuffer(0, output.get(), 0, true);
  list.dispatch(1, 1, 1);
  list.use(*output, UseCopySource);
  list.copyBuffer(*readback, 0, *output, 0, 64);
  device->wait(device->submit(list));
  uint32_t results[13];
  std::memcpy(results, readback->mapped(), sizeof results);
  // The two texels come back packed with red in the lowest byte: 10, 20, 30, 40 is 0x0A, 0x14,
  // 0x1E, 0x28 and so reads 0x281E140A.
  const uint32_t expected[13] = {0x12345678, 0x9ABCDEF0, 0x1234,     0x5678,     0xDEF0, 0x9A, 0xBC,
                                 0xDE,       0xF0,       0x281E140A, 0x50463C32, word,   0};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(results[i], expected[i]) << "result " << i;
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
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with the expected text.
  for (const Case& c : before) EXPECT_EQ(failure(c.call).rfind(c.message, 0), 0u) << failure(c.call);
  list.setPipeline(*pipeline);
  // Ranges in the messages exclude their end: two values from 0 are "0 to 2", one more than the
  // entry holds. Offset 4 is inside the buffer but misaligned, while 64 is aligned but leaves no
  // bytes to bind.
  const Case after[] = {
      {[&] { list.setConstants(32, values, 1, 0); }, "setConstants: register 32 is not in layout 'fill'"},
      {[&] { list.setConstants(0, values, 2, 0); }, "setConstants: values 0 to 2 are past register 0's 1 constants"},
      {[&] { list.setBuffer(0, buffer.get(), 0, false); }, "setBuffer: register 0 is not in layout 'fill'"},
      {[&] { list.setBuffer(0, buffer.get(), 4, true); },
       "setBuffer: offset 4 is not a multiple of the device's 16-byte buffer alignment"},
      {[&] { list.setBuffer(0, buffer.get(), 64, true); }, "setBuffer: offset 64 is past the buffer's 64 bytes"},
  };
  for (const Case& c : after) EXPECT_EQ(failure(c.call).rfind(c.message, 0), 0u) << failure(c.call);
  // The refused calls must leave the list fit to submit, and the fixture turns any validation
  // message into a failure.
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
  // Sixteen entries of three 4-byte constants make 192 bytes.
  for (uint8_t i = 0; i < 16; ++i) big.entries[i] = {EntryKind::RootConstants, i, 3, Visibility::All};
  // Valid by the slot rule (50 of 64), but 192 push-constant bytes are more than this device's 128.
  EXPECT_EQ(failure([&] { device->computePipeline(big, fill()); })
                .rfind("layout 'big' is not valid on this device (192 of 128 push-constant bytes)", 0),
            0u);
}

}  // namespace
}  // namespace tovrel::rhi

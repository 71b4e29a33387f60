// Texture entries of a layout on lavapipe with the validation layer: a compute pass writes a float and an integer
// texture bound by register, a pixel pass reads both by register, and what it read comes back bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "rhi/lavapipe.h"
#include "rhi/rhi_error.h"
#include "rhi/shader_code.h"

namespace tovrel::rhi {
namespace {

using test::failure;

constexpr uint32_t kWidth = 4, kHeight = 2;

// The shaders' bit patterns of texel (x, y) (texture_entry.hlsl).
void pattern(uint32_t x, uint32_t y, uint32_t out[4]) {
  // Row-major index, 0 to 7. Texel (1, 1) has i = 5 and gives 0x4486284A, 0xC1234F67, 0x00400006
  // and 0x7F7FAFFF.
  const uint32_t i = y * kWidth + x;
  out[0] = 0x3F812345u + i * 0x01010101u;
  out[1] = 0xC1234567u ^ (i << 9);
  // As a float this is subnormal for every i, so a path that flushes such values to zero would
  // fail the exact comparison.
  out[2] = 0x00400001u + i;
  // Starts at the largest finite float and counts down, so no texel holds an infinity or a NaN,
  // whose bits might not survive being handled as a float.
  out[3] = 0x7F7FFFFFu - i * 0x1000u;
}

Shader shader(const char* name) {
  ShaderCode code = shader_code(name);
  return {name, code.entry, code.words, code.size};
}

struct TextureEntryDevice : test::ValidatedDevice {
  // Registers are counted per kind: the constants and the first storage texture both use register
  // 0 without clashing.
  Layout writes = [] {
    Layout l;
    l.name = "texture writes";
    l.count = 3;
    l.entries[0] = {EntryKind::RootConstants, 0, 1, Visibility::All};
    l.entries[1] = {EntryKind::StorageTexture, 0, 0, Visibility::All};
    l.entries[2] = {EntryKind::StorageTexture, 1, 0, Visibility::All};
    return l;
  }();
  // The same two textures are bound here as sampled entries. The pixel shader hands its findings
  // back through the storage buffer, not through the colour target.
  Layout reads = [] {
    Layout l;
    l.name = "texture reads";
    l.graphics = true;
    l.count = 4;
    l.entries[0] = {EntryKind::RootConstants, 0, 1, Visibility::All};
    l.entries[1] = {EntryKind::Texture, 0, 0, Visibility::Pixel};
    l.entries[2] = {EntryKind::Texture, 1, 0, Visibility::Pixel};
    l.entries[3] = {EntryKind::StorageBuffer, 0, 0, Visibility::Pixel};
    return l;
  }();
  std::shared_ptr<Texture> texture(Format format, Use uses, const char* name) {
    TextureDesc d;
    d.format = format;
    d.width = kWidth;
    d.height = kHeight;
    d.uses = uses;
    d.name = name;
    return device->createTexture(d);
  }
};

TEST_F(TextureEntryDevice, AComputePassWritesTexturesThatAPixelPassReadsExactly) {
  auto writer = device->computePipeline(writes, shader("texture_write"));
  GraphicsPipelineDesc d;
  // The description only points at the layout; as a fixture member it lives through the whole
  // test.
  d.layout = &reads;
  d.vs = shader("texture_vs");
  d.ps = shader("texture_read");
  d.colorFormats[0] = Format::RGBA8Unorm;
  auto reader = device->graphicsPipeline(d);
  auto floats = texture(Format::RGBA32Float, UseStorage | UseSampled, "floats");
  auto words = texture(Format::RGBA32Uint, UseStorage | UseSampled, "words");
  auto target = texture(Format::RGBA8Unorm, UseRenderTarget, "target");
  // Each texel yields three groups of four 32-bit words, 48 bytes, so the 8 texels need 384 bytes.
  constexpr uint64_t kBytes = kWidth * kHeight * 3 * 16;
  auto results = device->createBuffer({kBytes, Memory::MemoryDevice, UseStorage | UseCopySource, 0, 0, "results"},
                                      nullptr, 0);
  auto readback = device->createBuffer({kBytes, Memory::MemoryReadback, UseCopyDest, 0, 0, "back"}, nullptr, 0);
  const uint32_t width = kWidth;

  CommandList& list = device->beginCommandList();
  list.use(*floats, UseStorage, -1);
  list.use(*words, UseStorage, -1);
  list.setPipeline(*writer);
  list.setConstants(0, &width, 1, 0);
  list.setTexture(0, *floats, true);
  list.setTexture(1, *words, true);
  list.dispatch(1, 1, 1);
  // These changes of use make the dispatch's writes visible to the pixel shader's reads. They are
  // recorded before beginPass, together with those of the results and the target.
  list.use(*floats, UseSampled, -1);
  list.use(*words, UseSampled, -1);
  list.use(*results, UseStorage);
  list.use(*target, UseRenderTarget, -1);
  Attachment colours[4] = {};
  colours[0].texture = target.get();
  list.beginPass(colours, {});
  list.setPipeline(*reader);
  // The new pipeline has another layout, so the constant and both textures are bound again for it.
  list.setConstants(0, &width, 1, 0);
  // The last argument picks the kind of entry: false looks for a sampled texture at the register,
  // true for a storage texture.
  list.setTexture(0, *floats, false);
  list.setTexture(1, *words, false);
  list.setBuffer(0, results.get(), 0, true);
  list.draw(3, 0, 1, 0);
  list.endPass();
  list.use(*results, UseCopySource);
  list.copyBuffer(*readback, 0, *results, 0, kBytes);
  // The mapped memory may be read only after the fence has passed the copy.
  device->wait(device->submit(list));

  const auto* got = static_cast<const uint32_t*>(readback->mapped());
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint32_t p[4];
      pattern(x, y, p);
      // Twelve words per texel, so texel (1, 1) starts at word 12 * 5 = 60.
      const uint32_t* texel = got + 12 * (y * kWidth + x);
      // The integer texture holds the pattern in reverse word order, so reading the wrong one of
      // the two textures cannot pass unnoticed.
      const uint32_t expected[12] = {p[0], p[1], p[2], p[3], p[3], p[2], p[1], p[0], p[0], p[1], p[2], p[3]};
      for (int i = 0; i < 12; ++i)
        EXPECT_EQ(texel[i], expected[i]) << "texel (" << x << ", " << y << ") word " << i << " ("
                                         << (i < 4 ? "float Load" : i < 8 ? "integer Load" : "sampled") << ")";
    }
  }
}

TEST_F(TextureEntryDevice, BindingErrors) {
  auto writer = device->computePipeline(writes, shader("texture_write"));
  auto sampledOnly = texture(Format::RGBA32Float, UseSampled, "sampled only");
  auto buffer = device->createBuffer({64, Memory::MemoryDevice, UseStorage, 0, 0, "b"}, nullptr, 0);
  CommandList& list = device->beginCommandList();
  // Before a pipeline is set there is no layout to look the register up in, and the message says
  // so.
  const std::string unbound = failure([&] { list.setTexture(0, *sampledOnly, false); });
  EXPECT_EQ(unbound.rfind("setTexture: register 0 is not in layout '(none bound)'", 0), 0u) << unbound;
  list.setPipeline(*writer);
  // The first four miss the layout by kind or by number: register 0 exists, but only as a storage
  // texture. The last finds its entry and fails on the texture's own uses instead.
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { list.setTexture(0, *sampledOnly, false); }, "setTexture: register 0 is not in layout 'texture writes'"},
      {[&] { list.setTexture(2, *sampledOnly, true); }, "setTexture: register 2 is not in layout 'texture writes'"},
      {[&] { list.setTexture(32, *sampledOnly, true); }, "setTexture: register 32 is not in layout 'texture writes'"},
      {[&] { list.setBuffer(0, buffer.get(), 0, true); }, "setBuffer: register 0 is not in layout 'texture writes'"},
      {[&] { list.setTexture(0, *sampledOnly, true); },
       "setTexture: texture 'sampled only' was not made for storage"},
  };
  // The call runs a second time only when the check fails, to print the full message.
  for (const auto& c : cases) EXPECT_EQ(failure(c.call).rfind(c.message, 0), 0u) << failure(c.call);
  // The refused bindings must leave the list fit to be closed and submitted.
  device->wait(device->submit(list));
}

}  // namespace
}  // namespace tovrel::rhi

// Drawing on lavapipe with the validation layer: graphics pipelines, passes, vertex and index buffers, root
// constants and buffers, the heap, culling and the clip space, each picture read back and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "rhi/lavapipe.h"
#include "rhi/rhi_error.h"
#include "rhi/shader_code.h"

namespace tovrel::rhi {
namespace {

using test::failure;

constexpr uint32_t kBlack = 0xFF000000;  // RGBA8 read as a little-endian word: A B G R from the top byte

// The pixel shaders' constants at b0.
struct Colour {
  float r = 0, g = 0, b = 0, a = 0;
  uint32_t entry = 0;
  uint32_t width = 0;
};

// The upper-left triangle of an 8 x 8 target, clockwise on screen: its long edge passes half a pixel beyond the
// anti-diagonal, so that pixel (x, y) is covered exactly when x + y <= 7.
const float kUpperLeft[6] = {-1, 1, 1.125f, 1, -1, -1.125f};
// A triangle that covers the whole target.
const float kFullScreen[6] = {-1, 1, 3, 1, -1, -3};

bool inUpperLeft(uint32_t x, uint32_t y) { return x + y <= 7; }

struct DrawDevice : test::ValidatedDevice {
  Layout layout = [] {
    Layout l;
    l.name = "draw";
    l.graphics = true;
    l.count = 3;
    l.entries[0] = {EntryKind::RootConstants, 0, sizeof(Colour) / 4, Visibility::All};
    l.entries[1] = {EntryKind::ReadOnlyBuffer, 0, 0, Visibility::All};
    l.entries[2] = {EntryKind::StorageBuffer, 0, 0, Visibility::All};
    return l;
  }();
  const VertexAttribute attributes[2] = {{"POSITION", 0, AttributeFormat::Float2, 0, 0, false},
                                         {"COLOR", 0, AttributeFormat::Unorm8x4, 1, 0, false}};

  static Shader shader(const char* name) {
    ShaderCode code = shader_code(name);
    return {name, code.entry, code.words, code.size};
  }
  GraphicsPipelineDesc desc(const char* vs, const char* ps) {
    GraphicsPipelineDesc d;
    d.layout = &layout;
    d.vs = shader(vs);
    d.ps = shader(ps);
    if (std::strcmp(vs, "vs_attributes") == 0) {
      d.attributes = attributes;
      d.attributeCount = 2;
    }
    d.colorFormats[0] = Format::RGBA8Unorm;
    return d;
  }
  std::shared_ptr<Pipeline> pipeline(const char* vs, const char* ps) { return device->graphicsPipeline(desc(vs, ps)); }

  std::shared_ptr<Texture> target(uint32_t size, const char* name = "target") {
    TextureDesc d;
    d.width = d.height = size;
    d.uses = UseRenderTarget | UseSampled | UseCopySource | UseCopyDest;
    d.name = name;
    return device->createTexture(d);
  }
  std::shared_ptr<Buffer> upload(const void* bytes, size_t size) {
    return device->createBuffer({size, Memory::MemoryUpload, UseVertex | UseIndex | UseCopySource, 0, 0, "upload"},
                                bytes, size);
  }
  // A pass on one target, cleared to black first, with a depth attachment when it has a texture.
  static void beginPass(CommandList& list, Texture& texture, const DepthAttachment& depth = {}) {
    Attachment colors[4] = {};
    colors[0].texture = &texture;
    colors[0].load = 1;
    colors[0].clear[3] = 1;
    list.use(texture, UseRenderTarget, -1);
    if (depth.texture) list.use(*depth.texture, UseDepthWrite, -1);
    list.beginPass(colors, depth);
  }
  std::shared_ptr<Texture> depthStencil() {
    TextureDesc d;
    d.format = Format::D32S8;
    d.width = d.height = 8;
    d.uses = UseDepthWrite;
    d.name = "depth";
    return device->createTexture(d);
  }
  void setConstants(CommandList& list, const Colour& colour) {
    list.setConstants(0, reinterpret_cast<const uint32_t*>(&colour), sizeof(Colour) / 4, 0);
  }
  // A pass on a target cleared to black, with one triangle whose positions are the root buffer at t0; no viewport
  // or scissor is set, so both are the whole target.
  void drawPass(CommandList& list, Texture& texture, Pipeline& pipe, Buffer& positions, const Colour& colour) {
    beginPass(list, texture);
    list.setPipeline(pipe);
    list.setBuffer(0, &positions, 0, false);
    setConstants(list, colour);
    list.draw(3, 0, 1, 0);
    list.endPass();
  }
  // The pixels of mip 0 of a square RGBA8 texture, as little-endian words; the list is submitted and waited for.
  std::vector<uint32_t> readBack(CommandList& list, Texture& texture) {
    uint32_t size = texture.desc().width;
    CopyLayout copy = device->copyLayout(Format::RGBA8Unorm, size, size, 0);
    auto buffer = device->createBuffer({copy.totalBytes, Memory::MemoryReadback, UseCopyDest, 0, 0, "back"}, nullptr, 0);
    list.use(texture, UseCopySource, -1);
    list.copyTextureToBuffer(*buffer, copy, texture, 0);
    device->wait(device->submit(list));
    std::vector<uint32_t> pixels(size * size);
    for (uint32_t row = 0; row < size; ++row)
      std::memcpy(&pixels[row * size], static_cast<const uint8_t*>(buffer->mapped()) + row * copy.rowPitch, size * 4);
    return pixels;
  }
  static void expectPixels(const std::vector<uint32_t>& pixels, uint32_t size,
                           const std::function<uint32_t(uint32_t, uint32_t)>& expected) {
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x)
        ASSERT_EQ(pixels[y * size + x], expected(x, y)) << "pixel (" << x << ", " << y << ")";
  }
};

// Vertex buffers in two slots (positions, then colours), an index buffer and an indexed draw.
TEST_F(DrawDevice, AnIndexedTriangleLandsInTheTopLeftPixelByPixel) {
  auto rt = target(8);
  auto positions = upload(kUpperLeft, sizeof kUpperLeft);
  const uint32_t colours[3] = {0xFF332211, 0xFF332211, 0xFF332211};
  auto colourBuffer = upload(colours, sizeof colours);
  const uint32_t indices[4] = {7, 0, 1, 2};  // from the second index on
  auto indexBuffer = upload(indices, sizeof indices);
  auto pipe = pipeline("vs_attributes", "ps_varying");

  CommandList& list = device->beginCommandList();
  beginPass(list, *rt);
  list.setPipeline(*pipe);
  const VertexBufferBinding bindings[2] = {{positions.get(), 0, sizeof kUpperLeft, 8},
                                           {colourBuffer.get(), 0, sizeof colours, 4}};
  list.setVertexBuffers(0, bindings, 2);
  list.setIndexBuffer(*indexBuffer, 0, sizeof indices);
  list.setViewport({0, 0, 8, 8, 0, 1});
  list.setScissor({0, 0, 8, 8});
  list.drawIndexed(3, 1, 0, 1, 0);
  list.endPass();
  std::vector<uint32_t> pixels = readBack(list, *rt);
  expectPixels(pixels, 8, [](uint32_t x, uint32_t y) { return inUpperLeft(x, y) ? 0xFF332211u : kBlack; });
}

// The clip space has y up and the winding is the one seen on the target: the upper-left triangle, clockwise there,
// is front-facing unless the pipeline says fronts are counter-clockwise.
TEST_F(DrawDevice, CullingFollowsTheWindingOnTheTarget) {
  struct Case {
    CullMode cull;
    bool frontCounterClockwise;
    bool drawn;
  };
  const Case cases[] = {{CullMode::None, false, true},  {CullMode::Back, false, true},
                        {CullMode::Front, false, false}, {CullMode::Back, true, false},
                        {CullMode::Front, true, true}};
  auto positions = device->createBuffer({64, Memory::MemoryUpload, UseConstant, 0, 0, "positions"}, nullptr, 0);
  std::memcpy(positions->mapped(), kUpperLeft, sizeof kUpperLeft);
  for (const Case& c : cases) {
    GraphicsPipelineDesc d = desc("vs_buffer", "ps_constant");
    d.cull = c.cull;
    d.frontCounterClockwise = c.frontCounterClockwise;
    auto pipe = device->graphicsPipeline(d);
    auto rt = target(8);
    CommandList& list = device->beginCommandList();
    drawPass(list, *rt, *pipe, *positions, Colour{1, 1, 1, 1});
    std::vector<uint32_t> pixels = readBack(list, *rt);
    expectPixels(pixels, 8, [&](uint32_t x, uint32_t y) { return c.drawn && inUpperLeft(x, y) ? ~0u : kBlack; });
  }
}

// Positions from a root buffer indexed by vertex, which counts from the draw's first vertex; the colour from root
// constants.
TEST_F(DrawDevice, RootConstantsAndARootBufferReachTheDraw) {
  float positions[12] = {9, 9, 9, 9, 9, 9};  // three vertices to skip
  std::memcpy(positions + 6, kUpperLeft, sizeof kUpperLeft);
  auto buffer = device->createBuffer({sizeof positions, Memory::MemoryUpload, UseConstant, 0, 0, "positions"},
                                     positions, sizeof positions);
  auto pipe = pipeline("vs_buffer", "ps_constant");
  auto rt = target(8);
  CommandList& list = device->beginCommandList();
  beginPass(list, *rt);
  list.setPipeline(*pipe);
  list.setBuffer(0, buffer.get(), 0, false);
  Colour colour{0x40 / 255.0f, 0x80 / 255.0f, 1, 1};
  setConstants(list, colour);
  list.draw(3, 3, 1, 0);
  list.endPass();
  std::vector<uint32_t> pixels = readBack(list, *rt);
  expectPixels(pixels, 8, [](uint32_t x, uint32_t y) { return inUpperLeft(x, y) ? 0xFFFF8040u : kBlack; });
}

// A drawn picture sampled through the heap into a second target comes back texel for texel.
TEST_F(DrawDevice, APictureDrawnIsSampledThroughTheHeap) {
  auto first = target(8, "first"), second = target(8, "second");
  auto positions = upload(kUpperLeft, sizeof kUpperLeft);
  auto full = upload(kFullScreen, sizeof kFullScreen);
  auto set = device->createDescriptorSet(2, "pictures");
  set->set(1, first.get(), TextureView{}, false);
  auto draw = pipeline("vs_buffer", "ps_constant");
  auto sample = pipeline("vs_buffer", "ps_sample");

  CommandList& list = device->beginCommandList();
  drawPass(list, *first, *draw, *positions, Colour{1, 0, 0, 1});
  list.use(*first, UseSampled, -1);
  Colour constants;
  constants.entry = set->heapIndex() + 1;
  constants.width = 8;
  drawPass(list, *second, *sample, *full, constants);
  std::vector<uint32_t> pixels = readBack(list, *second);
  expectPixels(pixels, 8, [](uint32_t x, uint32_t y) { return inUpperLeft(x, y) ? 0xFF0000FFu : kBlack; });
}

// A heap entry rewritten while submitted work still reads it: that work sees the old texture, the next the new.
TEST_F(DrawDevice, HeapWritesNeverReachWorkAlreadySubmitted) {
  auto x = target(4, "x"), y = target(4, "y");
  auto full = upload(kFullScreen, sizeof kFullScreen);
  CommandList& fill = device->beginCommandList();
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  fill.use(*x, UseRenderTarget, -1);
  fill.clearColor(*x, red);
  fill.use(*y, UseRenderTarget, -1);
  fill.clearColor(*y, green);
  fill.use(*x, UseSampled, -1);
  fill.use(*y, UseSampled, -1);
  device->submit(fill);

  auto set = device->createDescriptorSet(1, "picture");
  set->set(0, x.get(), TextureView{}, false);
  auto sample = pipeline("vs_buffer", "ps_sample");
  Colour constants;
  constants.entry = set->heapIndex();
  constants.width = 4;
  auto record = [&](Texture& rt) -> CommandList& {
    CommandList& list = device->beginCommandList();
    drawPass(list, rt, *sample, *full, constants);
    return list;
  };
  auto big = target(1024, "long pass");
  CommandList& firstList = record(*big);
  device->submit(firstList);  // not waited for
  set->set(0, y.get(), TextureView{}, false);
  auto small = target(4, "after");
  std::vector<uint32_t> after = readBack(record(*small), *small);
  expectPixels(after, 4, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
  CommandList& back = device->beginCommandList();
  std::vector<uint32_t> before = readBack(back, *big);
  EXPECT_EQ(before[0], 0xFF0000FFu);
  EXPECT_EQ(before[1024 * 1024 - 1], 0xFF0000FFu);
}

// Storage writes of one draw reach the next draw of the same pass through a storage barrier, and work that Vulkan
// forbids inside a rendering (barriers, copies, clears of other textures, query resets) leaves the pass's picture
// whole.
TEST_F(DrawDevice, StorageBarriersAndCopiesInsideAPass) {
  auto rt = target(4), other = target(4, "other");
  auto full = upload(kFullScreen, sizeof kFullScreen);
  std::vector<uint32_t> zeros(16, 0);
  auto zeroBuffer = upload(zeros.data(), 64);
  auto sums = device->createBuffer({64, Memory::MemoryDevice, UseStorage | UseCopyDest, 0, 0, "sums"}, nullptr, 0);
  auto timestamps = device->createTimestampSet(2);
  auto store = pipeline("vs_buffer", "ps_store");
  auto load = pipeline("vs_buffer", "ps_load");
  Colour constants;
  constants.width = 4;

  CommandList& list = device->beginCommandList();
  list.use(*sums, UseCopyDest);
  list.copyBuffer(*sums, 0, *zeroBuffer, 0, 64);
  list.use(*sums, UseStorage);
  list.use(*other, UseRenderTarget, -1);
  beginPass(list, *rt);
  list.setPipeline(*store);
  list.setBuffer(0, full.get(), 0, false);
  list.setBuffer(0, sums.get(), 0, true);
  setConstants(list, constants);
  list.draw(3, 0, 1, 0);
  list.uavBarrier(sums.get());
  list.writeTimestamp(*timestamps, 0);
  const float blue[4] = {0, 0, 1, 1};
  list.clearColor(*other, blue);
  list.setPipeline(*load);
  list.setBuffer(0, full.get(), 0, false);
  list.setBuffer(0, sums.get(), 0, true);
  setConstants(list, constants);
  list.draw(3, 0, 1, 0);
  list.writeTimestamp(*timestamps, 1);
  list.endPass();
  std::vector<uint32_t> pixels = readBack(list, *rt);
  expectPixels(pixels, 4, [](uint32_t x, uint32_t y) { return kBlack | (y * 4 + x + 1); });
  CommandList& next = device->beginCommandList();
  expectPixels(readBack(next, *other), 4, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
}

// Clears inside a pass: its own attachment in place, keeping the pass open for the draw after it.
TEST_F(DrawDevice, AClearOfTheAttachmentInsideAPass) {
  auto rt = target(8);
  auto positions = upload(kUpperLeft, sizeof kUpperLeft);
  auto pipe = pipeline("vs_buffer", "ps_constant");
  CommandList& list = device->beginCommandList();
  beginPass(list, *rt);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  list.clearColor(*rt, grey);
  list.setPipeline(*pipe);
  list.setBuffer(0, positions.get(), 0, false);
  setConstants(list, Colour{0, 0, 0, 1});
  list.draw(3, 0, 1, 0);
  std::vector<uint32_t> pixels = readBack(list, *rt);  // closing the list ends the pass
  expectPixels(pixels, 8, [](uint32_t x, uint32_t y) { return inUpperLeft(x, y) ? kBlack : 0xFF808080u; });
}

// The triangle lies at depth 0.5: a depth cleared to 1 passes it with LESS and stops it with GREATER. Without a
// depth format the test is off.
TEST_F(DrawDevice, DepthTestsAgainstTheClearedDepth) {
  auto positions = upload(kUpperLeft, sizeof kUpperLeft);
  auto depth = depthStencil();
  struct Case {
    CompareOp compare;
    Format format;
    bool drawn;
  };
  const Case cases[] = {{CompareOp::Less, Format::D32S8, true},
                        {CompareOp::Greater, Format::D32S8, false},
                        {CompareOp::Greater, Format::None, true}};
  for (const Case& c : cases) {
    GraphicsPipelineDesc d = desc("vs_buffer", "ps_constant");
    d.depthTest = d.depthWrite = true;
    d.depthCompare = c.compare;
    d.depthFormat = c.format;
    auto pipe = device->graphicsPipeline(d);
    auto rt = target(8);
    CommandList& list = device->beginCommandList();
    beginPass(list, *rt, DepthAttachment{c.format == Format::None ? nullptr : depth.get(), 1, 1.0f, 0});
    list.setPipeline(*pipe);
    list.setBuffer(0, positions.get(), 0, false);
    setConstants(list, Colour{1, 1, 1, 1});
    list.draw(3, 0, 1, 0);
    list.endPass();
    std::vector<uint32_t> pixels = readBack(list, *rt);
    expectPixels(pixels, 8, [&](uint32_t x, uint32_t y) { return c.drawn && inUpperLeft(x, y) ? ~0u : kBlack; });
  }
}

// The blend factor and the stencil reference are set on the list: a white triangle blended by 0.6 comes out as 0x99,
// and only where the stencil equals the reference.
TEST_F(DrawDevice, BlendFactorAndStencilReference) {
  auto positions = upload(kUpperLeft, sizeof kUpperLeft);
  auto stencil = depthStencil();
  GraphicsPipelineDesc d = desc("vs_buffer", "ps_constant");
  d.blend[0] = {true, Blend::BlendFactor, Blend::Zero, Blend::One, Blend::Zero, BlendOp::Add, BlendOp::Add, 0xF};
  d.stencil = true;
  d.stencilCompare = CompareOp::Equal;
  d.depthFormat = Format::D32S8;
  auto pipe = device->graphicsPipeline(d);
  for (uint8_t reference : {5, 4}) {
    auto rt = target(8);
    CommandList& list = device->beginCommandList();
    beginPass(list, *rt, DepthAttachment{stencil.get(), 1, 1.0f, 5});
    list.setPipeline(*pipe);
    list.setBuffer(0, positions.get(), 0, false);
    setConstants(list, Colour{1, 1, 1, 1});
    list.setBlendFactor(0.6f);
    list.setStencilRef(reference);
    list.draw(3, 0, 1, 0);
    std::vector<uint32_t> pixels = readBack(list, *rt);
    bool passes = reference == 5;
    expectPixels(pixels, 8,
                 [&](uint32_t x, uint32_t y) { return passes && inUpperLeft(x, y) ? 0xFF999999u : kBlack; });
  }
}

// Indirect draws: 20-byte indexed commands; root constants per command are refused.
TEST_F(DrawDevice, IndirectIndexedDraws) {
  auto signature = device->indirectSignature(layout, 0, 0);
  EXPECT_EQ(signature->kind(), ObjectKind::IndirectSignature);
  EXPECT_EQ(failure([&] { device->indirectSignature(layout, 0, 2); })
                .rfind("indirectSignature: root constants per command are not available on the Vulkan back end", 0),
            0u);
  EXPECT_EQ(failure([&] { device->indirectSignature(layout, 1, 0); })
                .rfind("indirectSignature: the layout has no root constants at that register", 0),
            0u);

  auto rt = target(8);
  auto positions = upload(kUpperLeft, sizeof kUpperLeft);
  const uint32_t indices[3] = {0, 1, 2};
  auto indexBuffer = upload(indices, sizeof indices);
  // An empty command, then one triangle: index count, instances, first index, base vertex, first instance.
  const uint32_t commands[10] = {0, 0, 0, 0, 0, 3, 1, 0, 0, 0};
  auto arguments = device->createBuffer({sizeof commands, Memory::MemoryUpload, UseIndirect, 0, 0, "commands"},
                                        commands, sizeof commands);
  auto pipe = pipeline("vs_buffer", "ps_constant");
  CommandList& list = device->beginCommandList();
  beginPass(list, *rt);
  list.setPipeline(*pipe);
  list.setBuffer(0, positions.get(), 0, false);
  setConstants(list, Colour{1, 1, 1, 1});
  list.setIndexBuffer(*indexBuffer, 0, sizeof indices);
  list.executeIndirect(*signature, 2, *arguments, 0);
  EXPECT_EQ(failure([&] { list.executeIndirect(*signature, 2, *arguments, 20); })
                .rfind("executeIndirect: 40 bytes at 20 are past the 40-byte argument buffer", 0),
            0u);
  std::vector<uint32_t> pixels = readBack(list, *rt);
  expectPixels(pixels, 8, [](uint32_t x, uint32_t y) { return inUpperLeft(x, y) ? ~0u : kBlack; });
}

TEST_F(DrawDevice, DrawingErrors) {
  auto rt = target(8);
  auto pipe = pipeline("vs_buffer", "ps_constant");
  auto buffer = upload(kUpperLeft, sizeof kUpperLeft);
  CommandList& list = device->beginCommandList();
  VertexBufferBinding eight[8] = {};
  Attachment colors[4] = {};
  colors[0].texture = rt.get();
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { list.draw(3, 0, 1, 0); }, "CommandList::draw: no graphics pipeline is bound"},
      {[&] { list.setBuffer(0, buffer.get(), 0, false); }, "setBuffer: register 0 is not in layout '(none bound)'"},
      {[&] { list.beginPass(colors, {}); },
       "CommandList::beginPass: the texture is not in its render-target use (declare UseRenderTarget first)"},
      {[&] { list.setVertexBuffers(1, eight, 8); }, "setVertexBuffers: at most 8 vertex buffers"},
      {[&] { list.setIndexBuffer(*buffer, 4, 24); }, "setIndexBuffer: 24 bytes at 4 are past the 24-byte index"},
      {[&] {
         list.setPipeline(*pipe);
         list.draw(3, 0, 1, 0);
       },
       "CommandList::draw: no pass is open (beginPass first)"},
      {[&] { list.setConstants(32, nullptr, 1, 0); }, "setConstants: register 32 is not in layout 'draw'"},
      {[&] { list.setConstants(0, nullptr, 7, 0); }, "setConstants: values 0 to 7 are past register 0's 6 constants"},
      {[&] { list.setBuffer(0, buffer.get(), 8, false); },
       "setBuffer: offset 8 is not a multiple of the device's 16-byte buffer alignment"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.call).rfind(c.message, 0), 0u) << failure(c.call);
  device->wait(device->submit(list));

  GraphicsPipelineDesc none = desc("vs_buffer", "ps_constant");
  none.layout = nullptr;
  GraphicsPipelineDesc noEntry = desc("vs_buffer", "ps_constant");
  noEntry.ps.entry = nullptr;
  GraphicsPipelineDesc noCode = desc("vs_buffer", "ps_constant");
  noCode.vs.bytecode = nullptr;
  GraphicsPipelineDesc colourDepth = desc("vs_buffer", "ps_constant");
  colourDepth.depthFormat = Format::RGBA8Unorm;
  const std::pair<const GraphicsPipelineDesc*, const char*> pipelines[] = {
      {&none, "graphicsPipeline: the description has no layout"},
      {&noEntry, "graphicsPipeline ps: shader 'ps_constant' has no entry point"},
      {&noCode, "graphicsPipeline vs: shader 'vs_buffer' has no bytecode"},
      {&colourDepth, "graphicsPipeline: the depth format is not a depth format"},
  };
  for (const auto& [d, message] : pipelines)
    EXPECT_EQ(failure([&] { device->graphicsPipeline(*d); }).rfind(message, 0), 0u) << message;
}

}  // namespace
}  // namespace tovrel::rhi

// Copies between buffers and textures on lavapipe, with declared uses as the only barriers and the validation layer
// watching: what goes up comes back exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rhi/lavapipe.h"
#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

using test::failure;

// Sends known bytes through buffers and textures and compares what returns. Data starts in mapped
// upload memory, passes through device resources by recorded copies, and ends in mapped readback
// memory, which is read only after the submitted value has been waited for. Before each copy the
// list is told the new use of every device resource involved, and that is what orders one copy
// after another. Other tests cover clears, timestamps and the refusal of bad arguments.
struct CopyDevice : test::ValidatedDevice {
  // Without bytes the buffer is created with no initial data. The bytes may also be fewer than the
  // size, as when a short pattern goes into a 512-byte buffer.
  std::shared_ptr<Buffer> hostBuffer(Memory memory, uint64_t size, const std::vector<uint8_t>* bytes = nullptr) {
    return device->createBuffer({size, memory, UseCopySource | UseCopyDest, 0, 0, "host"},
                                bytes ? bytes->data() : nullptr, bytes ? bytes->size() : 0);
  }
  std::shared_ptr<Texture> texture(uint32_t width, uint32_t height, uint32_t mips) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.mips = mips;
    d.uses = UseSampled | UseCopyDest | UseCopySource;
    d.name = "picture";
    return device->createTexture(d);
  }
};

// Neighbouring bytes differ by 7, wrapping at 256, so data shifted by a few bytes does not compare
// equal. Byte 0 is 3, byte 36 is 255 and byte 37 is 262 - 256 = 6.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

TEST_F(CopyDevice, BytesGoThroughADeviceBufferAndATextureAndComeBack) {
  CopyLayout layout = device->copyLayout(Format::RGBA8Unorm, 8, 4, 0);  // rows 256 bytes apart, 32 used
  // The total is 800 bytes, not 1024: three full rows of 256 and then only the 32 used bytes of
  // the last.
  std::vector<uint8_t> bytes = pattern(layout.totalBytes);
  auto upload = hostBuffer(Memory::MemoryUpload, layout.totalBytes, &bytes);
  auto local = device->createBuffer({layout.totalBytes, Memory::MemoryDevice, UseCopyDest, 0, 0, "local"}, nullptr, 0);
  auto picture = texture(8, 4, 1);
  auto readback = hostBuffer(Memory::MemoryReadback, layout.totalBytes);
  // A fill value makes a copy that never arrived show up as a mismatch.
  std::memset(readback->mapped(), 0xEE, layout.totalBytes);

  CommandList& list = device->beginCommandList();
  list.use(*upload, UseCopySource);  // nothing for host memory
  list.use(*local, UseCopyDest);
  list.copyBuffer(*local, 0, *upload, 0, layout.totalBytes);
  // The buffer was just written, so it needs a new use before it can be read as the source of the
  // next copy.
  list.use(*local, UseCopySource);
  list.use(*picture, UseCopyDest, -1);
  list.copyBufferToTexture(*picture, 0, *local, layout, 0, 0);
  list.use(*picture, UseCopySource | UseSampled, -1);  // a read set: GENERAL
  list.copyTextureToBuffer(*readback, layout, *picture, 0);
  device->wait(device->submit(list));

  auto* back = static_cast<const uint8_t*>(readback->mapped());
  // Only the 32 bytes of texels in each row are compared, because the padding between rows does
  // not pass through the texture.
  for (uint32_t row = 0; row < 4; ++row)
    EXPECT_EQ(std::memcmp(back + row * layout.rowPitch, bytes.data() + row * layout.rowPitch, 32), 0) << row;
}

TEST_F(CopyDevice, AWidthZeroLayoutCopiesTheWholeMip) {
  // Mip 3 of a 40 x 2 texture is 5 x 1: 40 / 8 = 5, and the height stops at 1 instead of reaching
  // 0.
  auto chain = texture(40, 2, 4);
  CopyLayout mip3 = device->copyLayout(Format::RGBA8Unorm, 5, 1, 0);
  std::vector<uint8_t> bytes = pattern(mip3.totalBytes);
  auto upload = hostBuffer(Memory::MemoryUpload, 512, &bytes);
  auto readback = hostBuffer(Memory::MemoryReadback, 512);
  CopyLayout whole = mip3;
  // A zero size stands for the size of the mip being copied, while the row pitch still comes from
  // the layout.
  whole.width = whole.height = 0;

  CommandList& list = device->beginCommandList();
  // Only mip 3 changes its use, so the copies have to work while the other mips stay in their
  // first state.
  list.use(*chain, UseCopyDest, 3);
  list.copyBufferToTexture(*chain, 3, *upload, whole, 0, 0);  // 5 x 1
  list.use(*chain, UseCopySource, 3);
  list.copyTextureToBuffer(*readback, whole, *chain, 3);
  device->wait(device->submit(list));
  // Five texels of 4 bytes are 20 bytes.
  EXPECT_EQ(std::memcmp(readback->mapped(), bytes.data(), 20), 0);
}

TEST_F(CopyDevice, ARectangleOfOneTextureLandsInAnother) {
  CopyLayout layout = device->copyLayout(Format::RGBA8Unorm, 8, 4, 0);
  std::vector<uint8_t> bytes = pattern(layout.totalBytes);
  auto upload = hostBuffer(Memory::MemoryUpload, layout.totalBytes, &bytes);
  auto readback = hostBuffer(Memory::MemoryReadback, layout.totalBytes);
  auto source = texture(8, 4, 1), target = texture(8, 4, 1);
  CommandList& list = device->beginCommandList();
  list.use(*source, UseCopyDest, -1);
  list.use(*target, UseCopyDest, -1);
  list.copyBufferToTexture(*source, 0, *upload, layout, 0, 0);
  // Both textures start with the same picture, so the expected result is the uploaded bytes with
  // one small patch.
  list.copyBufferToTexture(*target, 0, *upload, layout, 0, 0);
  list.use(*source, UseCopySource, -1);
  // The right and bottom edges are excluded, which makes the rectangle 3 - 1 = 2 wide and 2 - 1 =
  // 1 high.
  Rect rect{1, 1, 3, 2};  // two texels of row 1
  list.copyTexture(*target, 5, 3, *source, &rect);
  list.use(*target, UseCopySource, -1);
  list.copyTextureToBuffer(*readback, layout, *target, 0);
  device->wait(device->submit(list));
  std::vector<uint8_t> expected = bytes;
  // The same move done on the bytes: from row 1, texel 1 to row 3, texel 5, with two texels of 4
  // bytes making 8.
  std::memcpy(&expected[3 * layout.rowPitch + 5 * 4], &bytes[1 * layout.rowPitch + 1 * 4], 8);
  auto* back = static_cast<const uint8_t*>(readback->mapped());
  for (uint32_t row = 0; row < 4; ++row)
    EXPECT_EQ(std::memcmp(back + row * layout.rowPitch, expected.data() + row * layout.rowPitch, 32), 0) << row;
}

TEST_F(CopyDevice, CopiesAreCheckedBeforeTheyAreRecorded) {
  auto picture = texture(8, 4, 1);
  auto small = hostBuffer(Memory::MemoryUpload, 64);
  auto big = hostBuffer(Memory::MemoryUpload, 4096);
  CopyLayout layout = device->copyLayout(Format::RGBA8Unorm, 8, 4, 0);
  CommandList& list = device->beginCommandList();
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // The cases run in order on one list and the order matters. The first needs the picture before
  // any copy use is declared. The fourth declares UseCopyDest, and the later buffer-to-texture
  // cases rely on that to get as far as their bounds checks.
  const Case cases[] = {
      {[&] { list.copyBufferToTexture(*picture, 0, *big, layout, 0, 0); },
       "copyBufferToTexture: mip 0 is not in its copy use (declare UseCopyDest with use first)"},
      {[&] { list.copyBuffer(*small, 60, *big, 0, 8); }, "copyBuffer: 8 bytes at 60 are past the 64-byte destination"},
      {[&] { list.copyBuffer(*big, 0, *small, 0, 65); }, "copyBuffer: 65 bytes at 0 are past the 64-byte source"},
      {[&] {
         list.use(*picture, UseCopyDest, -1);
         // The layout needs 3 * 256 + 32 = 800 bytes, and the buffer holds 64.
         list.copyBufferToTexture(*picture, 0, *small, layout, 0, 0);
       },
       "copyBufferToTexture: 800 bytes at 0 are past the 64-byte footprint buffer"},
      {[&] { list.copyBufferToTexture(*picture, 0, *big, layout, 1, 0); },
       "copyBufferToTexture: 8 x 4 at (1, 0) is outside mip 0"},
      {[&] { list.copyBufferToTexture(*picture, 1, *big, layout, 0, 0); },
       "copyBufferToTexture: mip 1 is past the texture's 1 mips"},
      {[&] { list.use(*picture, UseSampled, 1); }, "CommandList::use: mip 1 is past the texture's 1 mips"},
      {[&] {
         // The right edge of 9 is past the picture's width of 8.
         Rect rect{6, 0, 9, 1};
         list.copyTexture(*picture, 0, 0, *picture, &rect);
       },
       "copyTexture: the source rectangle is empty or outside the source"},
      {[&] { list.copyTexture(*picture, 1, 0, *picture, nullptr); }, "copyTexture: 8 x 4 at (1, 0) is outside"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.call).rfind(c.message, 0), 0u) << failure(c.call);
  // The list is still submitted, which shows that refused copies leave nothing in it that the
  // validation layer objects to.
  device->wait(device->submit(list));
}

TEST_F(CopyDevice, ClearsOutsideAPassFillTheWholeTarget) {
  struct Case {
    Format format;
    float color[4];
    std::vector<uint8_t> texel;
  };
  // Unorm channels are scaled by 255 and rounded to nearest: 0.25 gives 63.75 and so 64, 0.5 gives
  // 127.5 and so 128, 0.75 gives 191.25 and so 191.
  const Case cases[] = {
      {Format::RGBA8Unorm, {0.25f, 0.5f, 0.75f, 1.0f}, {64, 128, 191, 255}},
      {Format::R32Uint, {7.0f, 0, 0, 0}, {7, 0, 0, 0}},  // integer targets take the floats as integers
      {Format::R8Unorm, {1.0f, 0, 0, 0}, {255}},
  };
  for (const Case& c : cases) {
    TextureDesc d;
    d.format = c.format;
    d.width = 3;
    d.height = 2;
    d.uses = UseRenderTarget | UseCopySource;
    auto target = device->createTexture(d);
    CopyLayout layout = device->copyLayout(c.format, 3, 2, 0);
    auto readback = hostBuffer(Memory::MemoryReadback, layout.totalBytes);
    CommandList& list = device->beginCommandList();
    // The clear is tried before the use is declared, then repeated on the same list, so a refusal
    // must not spoil the recording.
    EXPECT_EQ(failure([&] { list.clearColor(*target, c.color); })
                  .rfind("CommandList::clearColor: the texture is not in its render-target use", 0),
              0u);
    list.use(*target, UseRenderTarget, -1);
    list.clearColor(*target, c.color);
    list.use(*target, UseCopySource, -1);
    list.copyTextureToBuffer(*readback, layout, *target, 0);
    device->wait(device->submit(list));
    auto* back = static_cast<const uint8_t*>(readback->mapped());
    // Every texel is compared at its own format's size, with rows found through the row pitch, so
    // a clear that covered only part of the 3 x 2 target fails.
    for (uint32_t row = 0; row < 2; ++row)
      for (uint32_t x = 0; x < 3; ++x)
        EXPECT_EQ(std::vector<uint8_t>(back + row * layout.rowPitch + x * c.texel.size(),
                                       back + row * layout.rowPitch + (x + 1) * c.texel.size()),
                  c.texel)
            << int(c.format) << " at " << x << ", " << row;
  }
  // These textures have no copy use and are not read back. What is checked is that the clear
  // records without validation messages and that clearColor refuses a depth texture.
  for (Format format : {Format::D32, Format::D32S8}) {
    TextureDesc d;
    d.format = format;
    d.width = d.height = 4;
    d.uses = UseDepthWrite;
    auto depth = device->createTexture(d);
    CommandList& list = device->beginCommandList();
    list.use(*depth, UseDepthWrite, -1);
    // The stencil value is passed for both formats, although D32 has no stencil part.
    list.clearDepth(*depth, 0.5f, 3);
    const float color[4] = {};
    EXPECT_EQ(failure([&] { list.clearColor(*depth, color); }).rfind("CommandList::clearColor", 0), 0u);
    device->wait(device->submit(list));
  }
}

TEST_F(CopyDevice, TimestampsAroundWorkAreReadBackInOrder) {
  auto set = device->createTimestampSet(4);
  EXPECT_EQ(set->kind(), ObjectKind::TimestampSet);
  auto source = hostBuffer(Memory::MemoryUpload, 1 << 16);
  auto target = device->createBuffer({1 << 16, Memory::MemoryDevice, UseCopyDest, 0, 0, "target"}, nullptr, 0);
  for (int pass = 0; pass < 2; ++pass) {  // each query is written again in a second list
    CommandList& list = device->beginCommandList();
    list.writeTimestamp(*set, 1);
    list.use(*target, UseCopyDest);
    list.copyBuffer(*target, 0, *source, 0, 1 << 16);
    list.writeTimestamp(*set, 2);
    // The resolve takes a first index and a count, and is recorded after both writes. The ticks
    // are read only once the list has finished.
    list.resolveTimestamps(*set, 1, 2);
    device->wait(device->submit(list));
    uint64_t ticks[2] = {};
    device->readTimestamps(*set, 1, 2, ticks);
    // The array starts at zero, so a read that wrote nothing fails here. The second tick may equal
    // the first, as a coarse clock need not advance during the copy.
    EXPECT_GT(ticks[0], 0u);
    EXPECT_GE(ticks[1], ticks[0]);
  }
  CommandList& list = device->beginCommandList();
  uint64_t values[4];
  // The end is excluded here too: one timestamp at index 4 is "4 to 5", and three from index 2 are
  // "2 to 5".
  EXPECT_EQ(failure([&] { list.writeTimestamp(*set, 4); }).rfind("writeTimestamp: timestamps 4 to 5 are past the set's 4", 0), 0u);
  EXPECT_EQ(failure([&] { list.resolveTimestamps(*set, 2, 3); }).rfind("resolveTimestamps: timestamps 2 to 5", 0), 0u);
  // The array holds four values, so asking for five must be refused before anything is written to
  // it.
  EXPECT_EQ(failure([&] { device->readTimestamps(*set, 0, 5, values); }).rfind("readTimestamps: timestamps 0 to 5", 0), 0u);
  EXPECT_EQ(failure([&] { device->createTimestampSet(0); }).rfind("createTimestampSet: a set of 0 timestamps", 0), 0u);
  device->wait(device->submit(list));
}

}  // namespace
}  // namespace tovrel::rhi

// Descriptor sets in the shader-visible heap on lavapipe, with the validation layer watching every write.
#include <gtest/gtest.h>

#include <string>

#include "rhi/lavapipe.h"
#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_device.h"

namespace tovrel::rhi {
namespace {

using test::failure;

// Checks how descriptor sets share one shader-visible heap: where their runs are placed, what an
// entry accepts, and what is left in it once its resource is destroyed. The fixture adds a helper
// for small 8 x 8 textures to the device it inherits. Each test allocates sets first and then
// writes entries by their index within the set, which the heap adds to the set's own start.
// Refusals are compared by the start of their message, since rfind(text, 0) gives 0 only for a
// match at the very beginning.
struct HeapDevice : test::ValidatedDevice {
  std::shared_ptr<Texture> texture(Format format, uint32_t mips, Use uses) {
    TextureDesc d;
    d.format = format;
    d.width = d.height = 8;
    d.mips = mips;
    d.uses = uses;
    d.name = "tex";
    return device->createTexture(d);
  }
};

// Runs are contiguous: a takes 0 to 4, b 5 to 14 and c 15 to 19, which leaves 12 entries at the
// end. Dropping b opens a gap of 10, and d starts in it. The temporary d is gone at the end of its
// statement, so 22 entries are free when e asks for 13, but neither the gap of 10 nor the tail of
// 12 can hold it.
TEST_F(HeapDevice, SetsAreRunsOfTheHeap) {
  // The heap has 32 entries.
  auto a = device->createDescriptorSet(5, "a");
  auto b = device->createDescriptorSet(10, "b");
  auto c = device->createDescriptorSet(5, "c");
  EXPECT_EQ(a->kind(), ObjectKind::DescriptorSet);
  EXPECT_EQ(a->heapIndex(), 0u);
  EXPECT_EQ(b->heapIndex(), 5u);
  EXPECT_EQ(c->heapIndex(), 15u);
  b.reset();
  EXPECT_EQ(device->createDescriptorSet(8, "d")->heapIndex(), 5u);
  EXPECT_EQ(failure([&] { device->createDescriptorSet(13, "e"); }).rfind(
                "descriptor set of 13 entries: the shader-visible descriptor heap has no room", 0),
            0u);
  EXPECT_EQ(failure([&] { device->createDescriptorSet(0, "z"); }).rfind("descriptor set of 0 entries", 0), 0u);
}

TEST_F(HeapDevice, EntriesTakeViewsBuffersAndNulls) {
  auto set = device->createDescriptorSet(20, "set");
  auto color = texture(Format::RGBA8Unorm, 4, UseSampled | UseStorage);
  auto depth = texture(Format::D32, 1, UseDepthWrite | UseSampled);
  set->set(0, color.get(), TextureView{-1}, false);
  set->set(1, color.get(), TextureView{2}, true);
  set->set(2, depth.get(), TextureView{-1}, false);
  set->set(3, nullptr, TextureView{}, true);
  set->set(0, color.get(), TextureView{-1}, false);  // the cached view again
  auto buffer = device->createBuffer({1024, Memory::MemoryDevice, UseStorage, 0, 0, "words"}, nullptr, 0);
  set->setBuffer(4, buffer.get(), 256, 0, false);  // a raw view of 1024 bytes
  // 16 elements of 64 bytes fill the 1024 bytes exactly, the largest view that still fits.
  set->setBuffer(5, buffer.get(), 16, 64, true);
  set->setBuffer(6, nullptr, 0, 0, false);

  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // Each case steps just over one limit. The set is the only one and starts at heap index 0, so
  // its entry 12 is heap index 12. A stride of 0 counts 4-byte words, so 257 of them make 1028
  // bytes, and a texture of 4 mips has mips 0 to 3.
  const Case cases[] = {
      {[&] { set->set(20, nullptr, {}, false); }, "DescriptorSet::set: index 20 is past the 20 entries of the set"},
      {[&] { set->setBuffer(20, nullptr, 0, 0, false); }, "DescriptorSet::setBuffer: index 20 is past the 20 entries"},
      {[&] { set->setBuffer(12, buffer.get(), 1, 4, false); },
       "DescriptorSet::setBuffer: heap index 12 is past the 12 storage buffers of the heap"},
      {[&] { set->setBuffer(7, buffer.get(), 257, 0, false); }, "DescriptorSet::setBuffer: 1028 bytes of a 1024-byte"},
      {[&] { set->set(7, color.get(), TextureView{4}, false); }, "DescriptorSet::set: mip 4 is past the 4 mips of 'tex'"},
      {[&] { set->set(7, depth.get(), TextureView{0}, true); }, "DescriptorSet::set: depth texture 'tex' has no storage"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure(c.call).rfind(c.message, 0), 0u) << c.message;
}

TEST_F(HeapDevice, ResourcesThatGoLeaveNullEntries) {
  auto set = device->createDescriptorSet(3, "set");
  auto color = texture(Format::RGBA8Unorm, 1, UseSampled);
  auto buffer = device->createBuffer({64, Memory::MemoryDevice, UseStorage, 0, 0, "b"}, nullptr, 0);
  set->set(0, color.get(), TextureView{-1}, false);
  set->setBuffer(1, buffer.get(), 16, 0, false);
  // The set still holds entries 0 and 1 when their resources go, so the entries have to be nulled
  // without a call on the set.
  color.reset();
  buffer.reset();
  // A list recording with the current copy makes the next write copy the whole heap into a new version: a
  // destroyed view or buffer left in it would be an error of the validation layer.
  vulkan::ShaderHeap& heap = static_cast<vulkan::DeviceImpl&>(*device).shaderHeap();
  // The bind takes the place of a recording list and keeps this version from being written in
  // place.
  size_t bound = heap.versions().bind();
  auto other = texture(Format::R8Unorm, 1, UseSampled);
  set->set(2, other.get(), TextureView{-1}, false);
  // Two versions exist now: the bound one and the copy that received the write.
  EXPECT_EQ(heap.versions().count(), 2u);
  heap.versions().stamp(bound, 0);
}

}  // namespace
}  // namespace tovrel::rhi

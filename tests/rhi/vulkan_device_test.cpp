// The Vulkan device on lavapipe: adapter choice, capabilities, the debug layer's messages, the queue and its fence,
// and buffers and textures.
#include <gtest/gtest.h>

#include <vulkan/vulkan.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "rhi/lavapipe.h"
#include "rhi/rhi_error.h"
#include "rhi/vulkan/vk_command_list.h"
#include "rhi/vulkan/vk_device.h"

namespace tovrel::rhi {
namespace {

using test::failure;
using test::makeDevice;

// Takes a Vulkan device through creation, capability queries, debug messages, queue values and
// resource creation. Tests that need messages use DebugDevice, which makes a new device for each
// test, so that nothing collected in one shows up in another. The queue and resource tests share
// the single device of QueueDevice, and therefore compare queue values with one read in the same
// test, not with fixed numbers. Expected failures are turned into text and compared by their
// beginning only, which leaves the rest of a message free to vary.
bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

DeviceOptions adapter(const char* name) {
  DeviceOptions o;
  o.adapter = name;
  return o;
}

// The name warp in either case and the empty name all end at llvmpipe. Other names are matched
// against hardware adapters only, so even llvmpipe, part of the name the device itself reports, is
// refused.
TEST(VulkanDevice, AdapterNamesChooseLavapipe) {
  for (const char* name : {"warp", "WARP", ""}) {
    auto device = makeDevice(adapter(name));
    EXPECT_EQ(device->backend(), Backend::Vulkan);
    EXPECT_NE(device->adapterName().find("llvmpipe"), std::string::npos) << name;
  }
  for (const char* name : {"0", "1060", "llvmpipe"})
    EXPECT_TRUE(startsWith(failure([&] { makeDevice(adapter(name)); }),
                           std::string("adapter '") + name + "': no hardware adapter matches failed: 0x80004005"))
        << name;
}

TEST(VulkanDevice, OtherBackendsAreRefused) {
  EXPECT_TRUE(startsWith(failure([] { Device::create(Backend::Direct3D12, {}); }),
                         "Device::create: the Direct3D 12 backend is not built into this program failed: 0x80004005"));
  // A value outside the named backends must still give a readable message, with a question mark
  // for the name.
  EXPECT_TRUE(startsWith(failure([] { Device::create(Backend(7), {}); }),
                         "Device::create: the ? backend is not built into this program"));
}

TEST(VulkanDevice, Caps) {
  auto device = makeDevice(adapter("warp"));
  const Caps& caps = device->caps();
  // The high hex digit is the major version and the low one the minor, so 0x65 is shader model
  // 6.5.
  EXPECT_EQ(caps.shaderModel, 0x65);
  EXPECT_FALSE(caps.rov);
  EXPECT_EQ(caps.timestampFrequency, 1'000'000'000u);  // lavapipe counts nanoseconds
  EXPECT_FALSE(device->debugLayerOn());
  EXPECT_FALSE(device->removeDevice());
  EXPECT_EQ(device->deviceRemovedReason(), 0);
  std::string reason;
  // A null result comes with the explanation written to reason.
  EXPECT_EQ(device->upscalerAvailable(Upscaler::Dlss, reason), nullptr);
  EXPECT_EQ(reason, "DLSS is not built into Kelvarn yet");
  EXPECT_TRUE(device->formatSupport(Format::RGBA8Unorm, SupportSampled | SupportRenderTarget | SupportBlend));
  EXPECT_FALSE(device->formatSupport(Format::None, SupportSampled));
  EXPECT_FALSE(device->formatSupport(Format::D32, SupportRenderTarget));

  // A cap equal to the device's model changes nothing. One step lower, 0x64, makes creation fail
  // instead of giving a device with a lower model, because 6.5 is the least the back end accepts.
  DeviceOptions capped;
  capped.shaderModelCap = 0x65;
  EXPECT_EQ(makeDevice(capped)->caps().shaderModel, 0x65);
  capped.shaderModelCap = 0x64;
  std::string message = failure([&] { makeDevice(capped); });
  EXPECT_TRUE(startsWith(message, "the adapter lacks shader model 6.5 (needs Vulkan 1.3 with")) << message;
}

// A device with the debug layer, and messages injected through it as the layer would send them.
struct DebugDevice : ::testing::Test {
  // Null until the test calls make(), which has to come before inject().
  std::unique_ptr<Device> device;
  void make(bool keepGoing = false) {
    DeviceOptions o;
    o.debugLayer = true;
    o.keepGoing = keepGoing;
    device = makeDevice(o);
    ASSERT_TRUE(device->debugLayerOn()) << "the validation layer is not installed";
  }
  // Sends the message through the instance, so that it reaches the device by the same callback as
  // one from the layer. The function belongs to an extension and is looked up at run time.
  void inject(VkDebugUtilsMessageSeverityFlagBitsEXT severity, int32_t id, const char* text) {
    auto& impl = static_cast<vulkan::DeviceImpl&>(*device);
    auto submitMessage = reinterpret_cast<PFN_vkSubmitDebugUtilsMessageEXT>(
        vkGetInstanceProcAddr(impl.instance(), "vkSubmitDebugUtilsMessageEXT"));
    // The braces set the structure type and zero the other fields, so the object, queue and label
    // counts are 0.
    VkDebugUtilsMessengerCallbackDataEXT data{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT};
    data.messageIdNumber = id;
    data.pMessage = text;
    submitMessage(impl.instance(), severity, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, &data);
  }
};

// Four messages go in and two are kept, in order of arrival, each with its severity and id put
// before the text.
TEST_F(DebugDevice, SeveritiesAreSortedAndInfoDropped) {
  make();
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, 1, "info");
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT, 2, "verbose");
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, 3, "careful");
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, 123, "broken");
  std::vector<DebugMessage> messages = device->debugMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_FALSE(messages[0].isError);
  EXPECT_EQ(messages[0].text, "warning 3: careful");
  EXPECT_TRUE(messages[1].isError);
  EXPECT_EQ(messages[1].id, 123);
  EXPECT_EQ(messages[1].text, "error 123: broken");
  // Reading hands the messages over and empties the collection.
  EXPECT_TRUE(device->debugMessages().empty());
}

// Errors surface at the next submit or at a wait, not where they arise. One exception covers all
// errors collected so far, giving their count and quoting the first, and takes them out of the
// collection while warnings stay.
TEST_F(DebugDevice, ErrorsRaiseAtSubmitAndWait) {
  make();
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, 123, "first");
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, 4, "kept");
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, 124, "second");
  CommandList& list = device->beginCommandList();
  try {
    device->submit(list);
    // Reached only when submit() did not throw.
    FAIL();
  } catch (const Error& e) {
    EXPECT_TRUE(startsWith(e.what(), "the debug layer: 2 error(s), the first is error 123: first failed: 0x80004004"))
        << e.what();
  }
  std::vector<DebugMessage> left = device->debugMessages();
  ASSERT_EQ(left.size(), 1u);  // the warning stays collected
  EXPECT_EQ(left[0].text, "warning 4: kept");

  // A wait that has to wait checks the debug layer; the value it waits for is signalled a little later.
  uint64_t next = device->signal() + 1;
  device->waitIdle();
  // Injected after waitIdle(), so that the error is left for the wait below to raise.
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, 9, "late");
  std::thread later([&] {
    // The delay keeps the awaited value unreached when wait() begins; a value already reached
    // would return without waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device->signal();
  });
  std::string message = failure([&] { device->wait(next + 1); });
  // failure() has caught the exception, so the join is reached. It is needed because destroying a
  // joinable thread ends the program, and because the thread uses the fixture's device.
  later.join();
  EXPECT_TRUE(startsWith(message, "the debug layer: 1 error(s), the first is error 9: late")) << message;
}

// With keepGoing the same kind of error passes through submit and waitIdle without an exception
// and is still there to be read.
TEST_F(DebugDevice, KeepGoingOnlyCollects) {
  make(true);
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, 5, "noted");
  device->submit(device->beginCommandList());
  device->waitIdle();
  std::vector<DebugMessage> messages = device->debugMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "error 5: noted");
}

// 100,001 warnings meet a limit of 100,000: the last is discarded and one extra line reports it,
// which again makes 100,001 entries. That line counts as an error although everything injected was
// a warning. Reading the messages makes room again.
TEST_F(DebugDevice, TheLimitDiscardsAndSaysSoOnce) {
  make(true);
  for (int i = 0; i < 100'001; ++i) inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, 7, "many");
  std::vector<DebugMessage> messages = device->debugMessages();
  ASSERT_EQ(messages.size(), 100'001u);
  EXPECT_EQ(messages.back().text, "the debug layer's message limit was reached and messages were discarded");
  EXPECT_TRUE(messages.back().isError);
  inject(VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, 7, "one more");
  EXPECT_EQ(device->debugMessages().size(), 1u);  // no second limit line without new discards
}

// Runs the device's ordinary work with real validation and no injected messages, so whatever is
// collected comes from the device's own calls.
TEST_F(DebugDevice, ValidationFindsNothingInTheDevicesOwnWork) {
  make();
  BufferDesc upload{256, Memory::MemoryUpload, UseCopySource, 0, 0, "upload"};
  auto buffer = device->createBuffer(upload, nullptr, 0);
  TextureDesc depth;
  depth.format = Format::D32S8;
  depth.width = depth.height = 16;
  depth.uses = UseDepthWrite | UseSampled;
  depth.name = "depth";
  auto texture = device->createTexture(depth);
  // The size can be asked from the description alone and must agree with what the created texture
  // occupies.
  EXPECT_EQ(device->textureBytes(depth), texture->memoryBytes());
  CommandList& a = device->beginCommandList();
  CommandList& b = device->beginCommandList();
  device->submit(a);
  // The buffer is given up together with the value of b's submission, so that its release can be
  // held back until the queue has passed that point.
  device->retire(std::move(buffer), device->submit(b));
  device->waitIdle();
  // This list begins after the queue has gone idle, which brings the reuse of finished lists under
  // validation too.
  device->submit(device->beginCommandList());
  device->waitIdle();
  EXPECT_TRUE(device->debugMessages().empty());
}

// One device serves the whole suite. release() hands it to the static pointer and the delete after
// the last test is its only owner's cleanup, so a test must not keep resources beyond its own end.
struct QueueDevice : ::testing::Test {
  static void SetUpTestSuite() { device = makeDevice(adapter("warp")).release(); }
  static void TearDownTestSuite() { delete device; }
  static Device* device;
};
Device* QueueDevice::device = nullptr;

// Signals and submissions draw from one counter: with first at N, the submission gets N + 1 and
// the next signal N + 2. Waiting for N after N + 2 has been reached returns exactly 0.
TEST_F(QueueDevice, ValuesRiseByOneAndAReachedValueWaitsNothing) {
  uint64_t first = device->signal();
  uint64_t second = device->submit(device->beginCommandList());
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(device->signal(), first + 2);
  device->wait(first + 2);
  EXPECT_GE(device->completedValue(), first + 2);
  EXPECT_EQ(device->wait(first), 0.0);
}

TEST_F(QueueDevice, TwoListsInFlightUseTwoAllocatorsAndTheFirstComesBack) {
  // Work left by earlier tests on the shared device has to finish first, so that its lists and
  // allocators are free again.
  device->waitIdle();
  auto& a = static_cast<vulkan::CommandListImpl&>(device->beginCommandList());
  auto& b = static_cast<vulkan::CommandListImpl&>(device->beginCommandList());
  EXPECT_NE(&a, &b);
  size_t first = a.allocatorIndex();
  EXPECT_NE(first, b.allocatorIndex());
  device->submit(a);
  // Waiting for b is enough for both, since a was submitted earlier and has a lower value.
  device->wait(device->submit(b));
  auto& c = static_cast<vulkan::CommandListImpl&>(device->beginCommandList());
  EXPECT_EQ(&c, &b);  // the list freed last
  EXPECT_EQ(c.allocatorIndex(), 0u);
  // Submitted so that no open list is left on the shared device for the next test.
  device->submit(c);
}

// The buffers hold 16 bytes but are offered 64: only the first 16 are copied and the size stays
// 16. The pattern starts at 1, so memory left at zero cannot pass the comparison.
TEST_F(QueueDevice, UploadBuffersTakeTheirInitialBytes) {
  std::vector<uint8_t> bytes(64);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i + 1);
  for (Memory memory : {Memory::MemoryUpload, Memory::MemoryReadback}) {
    auto buffer = device->createBuffer({16, memory, 0, 0, 0, "small"}, bytes.data(), bytes.size());
    ASSERT_NE(buffer->mapped(), nullptr);
    EXPECT_EQ(std::memcmp(buffer->mapped(), bytes.data(), 16), 0);
    EXPECT_EQ(buffer->desc().size, 16u);
  }
  auto local = device->createBuffer({64, Memory::MemoryDevice, UseStorage, 0, 0, "local"}, nullptr, 0);
  EXPECT_EQ(local->mapped(), nullptr);
  EXPECT_EQ(local->kind(), ObjectKind::Buffer);
  // Device memory has no mapped pointer to copy through, so initial bytes are refused there.
  EXPECT_TRUE(startsWith(failure([&] { device->createBuffer({64, Memory::MemoryDevice, 0, 0, 0, "vb"}, bytes.data(), 4); }),
                         "createBuffer 'vb': initial bytes need upload or read-back memory failed: 0x80004005"));
  EXPECT_TRUE(startsWith(failure([&] { device->createBuffer({0, Memory::MemoryUpload, 0, 0, 0, nullptr}, nullptr, 0); }),
                         "createBuffer '?': the size is 0"));
}

TEST_F(QueueDevice, AHugeBufferIsOutOfMemoryWithItsSize) {
  const uint64_t tib = uint64_t(1) << 40;
  // The cast gives both list elements the same type, without which the loop's list could not be
  // deduced.
  for (const char* name : {"NAME", static_cast<const char*>(nullptr)}) {
    try {
      device->createBuffer({tib, Memory::MemoryDevice, 0, 0, 0, name}, nullptr, 0);
      FAIL();
    } catch (const Error& e) {
      // 2^40 bytes divided by 2^20 is 1048576 MiB. Without a name the message says a buffer.
      std::string expected = std::string("out of memory allocating ") + (name ? name : "a buffer") + " (1048576.0 MiB)";
      EXPECT_TRUE(startsWith(e.what(), expected)) << e.what();
      EXPECT_EQ(e.bytes(), tib);
      EXPECT_EQ(e.code(), VK_ERROR_OUT_OF_DEVICE_MEMORY);
      EXPECT_FALSE(e.deviceLost());
    }
  }
}

// The chain of 40 x 2 follows the longer side, 40, 20, 10, 5, 2, 1, so 6 mips are accepted and 7
// are refused.
TEST_F(QueueDevice, TextureRules) {
  TextureDesc d;
  d.width = 40;
  d.height = 2;
  d.mips = 6;
  d.uses = UseSampled | UseRenderTarget;
  d.name = "chain";
  auto texture = device->createTexture(d);
  EXPECT_EQ(texture->kind(), ObjectKind::Texture);
  EXPECT_FALSE(texture->isSwapchainBuffer());
  EXPECT_EQ(device->textureBytes(d), texture->memoryBytes());
  // 320 bytes is mip 0 alone at four bytes a pixel; the smaller mips must add to it.
  EXPECT_GT(texture->memoryBytes(), 40u * 2 * 4);

  struct Case {
    Format format;
    uint32_t width, height, mips;
    const char* message;
  };
  const Case cases[] = {
      {Format::D32S8, 4, 4, 2, "createTexture 'bad': a D32S8 texture has one mip, 2 asked"},
      {Format::None, 4, 4, 1, "createTexture 'bad': format 0 is not a format"},
      {Format::RGBA8Unorm, 0, 4, 1, "createTexture 'bad': the size is 0"},
      {Format::RGBA8Unorm, 1u << 20, 4, 1, "createTexture 'bad': 1048576 x 4 is over the device's"},
      {Format::RGBA8Unorm, 40, 2, 7, "createTexture 'bad': 7 mips are past the chain of 40 x 2"},
  };
  // Both calls must refuse a description with the same text, so a size query also reports its
  // errors under the name createTexture.
  for (const Case& c : cases) {
    TextureDesc bad;
    bad.format = c.format;
    bad.width = c.width;
    bad.height = c.height;
    bad.mips = c.mips;
    bad.name = "bad";
    EXPECT_TRUE(startsWith(failure([&] { device->createTexture(bad); }), c.message)) << c.message;
    EXPECT_TRUE(startsWith(failure([&] { device->textureBytes(bad); }), c.message)) << c.message;
  }
  // For D32S8 a count of 0 is accepted like 1, even though an 8 x 8 texture could have a longer
  // chain.
  for (uint32_t mips : {0u, 1u}) {
    TextureDesc depth;
    depth.format = Format::D32S8;
    depth.width = depth.height = 8;
    depth.mips = mips;
    depth.uses = UseDepthWrite;
    EXPECT_EQ(device->createTexture(depth)->desc().format, Format::D32S8);
  }
}

}  // namespace
}  // namespace tovrel::rhi

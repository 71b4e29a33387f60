#pragma once
// The enumerations and description records that cross the rendering interface.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tovrel::rhi {

enum class Backend : uint8_t { Direct3D12 = 0, Vulkan = 1 };

enum class Format : uint8_t {
  None = 0,
  R8Unorm = 1,
  R32Float = 2,
  RG16Float = 3,
  RGBA8Unorm = 4,
  RGBA16Float = 5,
  D32 = 6,    // 32-bit depth
  D32S8 = 7,  // 32-bit depth with 8-bit stencil
  BC1 = 8,
  BC4 = 9,
  BC7 = 10,
  R16Uint = 11,
  R32Uint = 12,
  RGBA32Float = 13,
  RGBA32Uint = 14,
};

enum class Memory : uint8_t { MemoryDevice = 0, MemoryUpload = 1, MemoryReadback = 2 };
enum class PresentMode : uint8_t { PresentVsync = 0, PresentImmediate = 1, PresentTearing = 2 };
enum class ObjectKind : uint8_t { Buffer = 0, Texture = 1, Pipeline = 2, DescriptorSet = 3, TimestampSet = 4, IndirectSignature = 5 };
enum class Blend : uint8_t {
  Zero, One, SrcColor, InvSrcColor, DestColor, InvDestColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha,
  BlendFactor, InvBlendFactor
};
enum class BlendOp : uint8_t { Add, Subtract, ReverseSubtract };
enum class CompareOp : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp : uint8_t { Keep, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert };
enum class CullMode : uint8_t { None, Back, Front };
enum class AttributeFormat : uint8_t { Float1, Float2, Float3, Float4, Unorm8x4 };
// Texture entries bind one texture by a register of their own: a sampled texture at tN (read with Load or through
// the heap's samplers, every mip), a storage texture at uN (mip 0), sharing the registers of the buffers.
enum class EntryKind : uint8_t { RootConstants = 0, ReadOnlyBuffer = 1, StorageBuffer = 2, Texture = 3, StorageTexture = 4 };
enum class Visibility : uint8_t { All = 0, Vertex = 1, Pixel = 2 };
enum class Upscaler : uint8_t { Fsr2 = 0, Dlss = 1 };
enum class ColorSpace : uint8_t { Unknown = 0, Standard = 1, Hdr10 = 2 };

// How a resource is used next: chooses the state a command list moves it to, and in a description its
// creation flags and initial state.
using Use = uint32_t;
inline constexpr Use UseVertex = 0x001;
inline constexpr Use UseIndex = 0x002;
inline constexpr Use UseConstant = 0x004;
inline constexpr Use UseSampled = 0x008;
inline constexpr Use UseStorage = 0x010;
inline constexpr Use UseRenderTarget = 0x020;
inline constexpr Use UseDepthWrite = 0x040;
inline constexpr Use UseCopySource = 0x080;
inline constexpr Use UseCopyDest = 0x100;
inline constexpr Use UsePresent = 0x200;
inline constexpr Use UseIndirect = 0x400;
inline constexpr Use UseComputeRead = 0x800;

// Bits asked of Device::formatSupport.
using FormatSupport = uint32_t;
inline constexpr FormatSupport SupportSampled = 1;
inline constexpr FormatSupport SupportRenderTarget = 2;
inline constexpr FormatSupport SupportStorage = 4;
inline constexpr FormatSupport SupportBlend = 8;

struct DeviceOptions {
  uint8_t shaderStencilRef = 0;  // 0 as the hardware reports, 1 off, 2 on
  bool debugLayer = false;
  bool keepGoing = false;        // debug-layer errors are only collected, never raised
  bool gpuCrashReport = false;
  bool gpuValidation = false;
  std::string adapter;           // "", "hardware", "warp", a decimal index or a part of an adapter's description
  int32_t maxAnisotropy = 1;
  double releaseBudgetMs = 0.5;  // destruction time allowed per 16.667 ms
  int32_t shaderModelCap = 0;    // 0x65 for 6.5; 0 means no cap
  bool noRov = false;
};

struct Caps {
  int32_t shaderModel = 0;
  bool rov = false;
  bool shaderStencilRef = false;
  uint64_t timestampFrequency = 0;  // ticks per second
  uint64_t maxStorageBufferRange = 0;  // the most bytes a shader can reach through one buffer binding
  bool primitiveId = false;            // pixel shaders may read the primitive's number (the geometry-shader feature)
};

struct VideoMemory {
  bool ok = false;
  uint64_t localUsage = 0;
  uint64_t localBudget = 0;
  uint64_t nonLocalUsage = 0;
  uint64_t nonLocalBudget = 0;
};

struct BufferDesc {
  uint64_t size = 0;
  Memory memory = Memory::MemoryDevice;
  Use uses = 0;
  uint32_t reserved = 0;   // kept with the description, never read
  Use initialUse = 0;      // device memory only
  const char* name = nullptr;
};

struct TextureDesc {
  Format format = Format::RGBA8Unorm;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t mips = 0;  // 0 means 1
  Use uses = 0;
  Use initialUse = 0;
  float clearColor[4] = {};
  float clearDepth = 0;
  uint8_t clearStencil = 0;
  const char* name = nullptr;
};

class Texture;
class Buffer;

struct Attachment {
  Texture* texture = nullptr;  // null ends the list
  uint8_t load = 0;            // 1 clears to `clear`
  float clear[4] = {};
};

struct DepthAttachment {
  Texture* texture = nullptr;
  uint8_t load = 0;
  float depth = 0;
  uint8_t stencil = 0;
};

struct Viewport {
  float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct VertexBufferBinding {
  Buffer* buffer = nullptr;
  uint64_t offset = 0;
  uint32_t size = 0;
  uint32_t stride = 0;
};

// Where one mip's rows sit in a buffer. `dxgiFormat` holds the format's DXGI number on every back end.
struct CopyLayout {
  uint64_t offset = 0;
  uint32_t rowPitch = 0;
  uint32_t rows = 0;
  uint64_t totalBytes = 0;
  uint32_t dxgiFormat = 0;
  uint32_t width = 0, height = 0, depth = 0;
};

// `reg` is the b-, t- or u-register (0 to 31); `count` the 32-bit constants of kind 0.
struct LayoutEntry {
  EntryKind kind = EntryKind::RootConstants;
  uint8_t reg = 0;
  uint8_t count = 0;
  Visibility visibility = Visibility::All;
};
static_assert(sizeof(LayoutEntry) == 4);

struct Layout {
  const char* name = nullptr;
  LayoutEntry entries[16] = {};
  uint8_t count = 0;
  bool graphics = false;
};

struct Shader {
  const char* name = nullptr;
  const void* entry = nullptr;  // the entry point's name, as text (Vulkan)
  const void* bytecode = nullptr;
  size_t size = 0;
  // Values of the shader's specialization constants 0 to specializationCount - 1, 32 bits each (Vulkan).
  const uint32_t* specialization = nullptr;
  uint32_t specializationCount = 0;
};

struct VertexAttribute {
  const char* semantic = nullptr;
  uint8_t semanticIndex = 0;
  AttributeFormat format = AttributeFormat::Float1;
  uint8_t slot = 0;
  uint16_t offset = 0;
  bool perInstance = false;
};

struct ColorBlend {
  bool enable = false;
  Blend srcColor = Blend::One, dstColor = Blend::Zero, srcAlpha = Blend::One, dstAlpha = Blend::Zero;
  BlendOp colorOp = BlendOp::Add, alphaOp = BlendOp::Add;
  uint8_t writeMask = 0xF;
};

struct GraphicsPipelineDesc {
  const Layout* layout = nullptr;
  Shader vs, ps;
  const VertexAttribute* attributes = nullptr;
  uint8_t attributeCount = 0;
  Format colorFormats[4] = {};
  ColorBlend blend[4] = {};
  bool depthTest = false, depthWrite = false;
  CompareOp depthCompare = CompareOp::Less;
  bool stencil = false;
  uint8_t stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
  StencilOp stencilFail = StencilOp::Keep, stencilDepthFail = StencilOp::Keep, stencilPass = StencilOp::Keep;
  CompareOp stencilCompare = CompareOp::Always;
  CullMode cull = CullMode::None;
  bool frontCounterClockwise = false;
  bool depthClip = true;
  int32_t depthBias = 0;
  float slopeScaledDepthBias = 0;
  Format depthFormat = Format::None;
};

struct SwapchainDesc {
  void* nativeWindow = nullptr;
  uint32_t width = 0, height = 0;  // 0 takes the window's size
  uint32_t bufferCount = 2;        // 2 to 4
  uint32_t maxLatency = 1;         // 1 to bufferCount
  bool tearing = false;
};

struct FrameWait {
  bool waited = false;
  uint64_t timeNs = 0;
};

struct CompositionTiming {
  bool ok = false;
  uint64_t vblankNs = 0;
  uint64_t refreshPeriodNs = 0;
};

struct ScopeTiming {
  const char* name = nullptr;
  uint64_t fenceValue = 0;
  uint64_t durationNs = 0;
  uint64_t gpuBeginNs = 0;
  uint64_t gpuEndNs = 0;
  uint64_t cpuEndNs = 0;
};

struct RetireStats {
  uint64_t pending = 0;
  uint64_t waitingForBudget = 0;
  uint64_t released = 0;
  uint64_t releasedWhileWaiting = 0;
  uint64_t pacedPasses = 0;
};

struct DebugMessage {
  bool isError = false;
  int32_t id = 0;
  std::string text;
};

struct TextureView {
  int8_t mip = -1;  // negative: every mip
};

// The name of a back end: "Direct3D 12", "Vulkan", else "?".
const char* backendName(Backend backend);

}  // namespace tovrel::rhi

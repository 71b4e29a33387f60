/*
 * Declares the abstract interface for recording GPU work, with no state of its own. A list comes
 * from Device::beginCommandList and goes back through Device::submit. In between, callers declare
 * resource uses, bind a layout with its entries, and record passes, draws, dispatches and copies.
 */
#pragma once
// One list of GPU work. Users declare the next use of a resource with `use`; the list works out the barriers.
#include <cstdint>

#include "rhi/rhi_objects.h"
#include "rhi/rhi_types.h"

namespace tovrel::rhi {

class CommandList {
 public:
  virtual ~CommandList() = default;
  virtual void use(Texture& texture, Use use, int32_t mip) = 0;
  virtual void use(Buffer& buffer, Use use) = 0;
  virtual void uavBarrier(Buffer* buffer) = 0;
  virtual void setLayout(const Layout& layout) = 0;
  virtual void setPipeline(Pipeline& pipeline) = 0;
  // `count` and `offset` have the same type, so swapping them compiles without an error.
  virtual void setConstants(uint8_t reg, const uint32_t* values, uint32_t count, uint32_t offset) = 0;
  // Read-only and storage buffers count their registers in separate classes (t and u), so `reg`
  // alone does not name an entry; `storage` settles which one is meant.
  virtual void setBuffer(uint8_t reg, Buffer* buffer, uint64_t offset, bool storage) = 0;
  // A texture entry of the bound layout: sampled at tN (every mip), or storage at uN (mip 0). The list's `use` of
  // the texture must match.
  virtual void setTexture(uint8_t reg, Texture& texture, bool storage) = 0;
  // The [4] is not enforced: the parameter is a plain pointer, and a shorter array compiles too.
  virtual void beginPass(const Attachment colors[4], const DepthAttachment& depth) = 0;
  virtual void endPass() = 0;
  virtual void clearColor(Texture& texture, const float color[4]) = 0;
  virtual void clearDepth(Texture& texture, float depth, uint8_t stencil) = 0;
  virtual void setViewport(const Viewport& viewport) = 0;
  virtual void setScissor(const Rect& rect) = 0;
  virtual void setStencilRef(uint8_t value) = 0;
  virtual void setBlendFactor(float factor) = 0;
  virtual void setVertexBuffers(uint32_t first, const VertexBufferBinding* bindings, uint32_t count) = 0;
  virtual void setIndexBuffer(Buffer& buffer, uint64_t offset, uint32_t size) = 0;
  // The instance count comes fourth here, unlike in vkCmdDrawIndexed, where it is second. An
  // implementation must reorder the arguments, and the compiler will not notice a mix-up between
  // the unsigned ones.
  virtual void drawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex, uint32_t instanceCount,
                           uint32_t firstInstance) = 0;
  // Here too the order differs from vkCmdDraw, which takes the instance count before the first
  // vertex.
  virtual void draw(uint32_t vertexCount, uint32_t firstVertex, uint32_t instanceCount, uint32_t firstInstance) = 0;
  virtual void dispatch(uint32_t x, uint32_t y, uint32_t z) = 0;
  virtual void executeIndirect(IndirectSignature& signature, uint32_t maxCount, Buffer& arguments,
                               uint64_t offset) = 0;
  // The destination comes before the source in this and the other copy methods, the reverse of
  // Vulkan's copy commands.
  virtual void copyBuffer(Buffer& dst, uint64_t dstOffset, Buffer& src, uint64_t srcOffset, uint64_t bytes) = 0;
  virtual void copyBufferToTexture(Texture& texture, uint32_t mip, Buffer& buffer, const CopyLayout& layout,
                                   uint32_t x, uint32_t y) = 0;
  virtual void copyTexture(Texture& dst, uint32_t x, uint32_t y, Texture& src, const Rect* rect) = 0;
  virtual void copyTextureToBuffer(Buffer& buffer, const CopyLayout& layout, Texture& texture, uint32_t mip) = 0;
  virtual void writeTimestamp(TimestampSet& set, uint32_t index) = 0;
  virtual void resolveTimestamps(TimestampSet& set, uint32_t first, uint32_t count) = 0;
  virtual void beginScope(const char* name) = 0;
  virtual void endScope() = 0;
};

}  // namespace tovrel::rhi

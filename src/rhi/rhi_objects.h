#pragma once
// The shared GPU objects. Each is held by shared ownership; the GPU holds no reference, so work in flight keeps an
// object alive only through its user's handle or Device::retire.
#include <cstdint>
#include <memory>

#include "rhi/rhi_types.h"

namespace tovrel::rhi {

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  virtual ObjectKind kind() const = 0;
  // True only for a Texture that wraps a swap-chain back buffer.
  virtual bool isSwapchainBuffer() const { return false; }
};

class Buffer : public Object {
 public:
  ObjectKind kind() const override { return ObjectKind::Buffer; }
  const BufferDesc& desc() const { return desc_; }
  // The CPU address of the mapping: upload and read-back memory only, else null.
  void* mapped() const { return mapped_; }

 protected:
  BufferDesc desc_;
  void* mapped_ = nullptr;
};

class Texture : public Object {
 public:
  ObjectKind kind() const override { return ObjectKind::Texture; }
  // The GPU memory the texture occupies, asked once and kept.
  virtual uint64_t memoryBytes() = 0;
  const TextureDesc& desc() const { return desc_; }

 protected:
  TextureDesc desc_;
};

class Pipeline : public Object {
 public:
  ObjectKind kind() const override { return ObjectKind::Pipeline; }
};

class DescriptorSet : public Object {
 public:
  ObjectKind kind() const override { return ObjectKind::DescriptorSet; }
  virtual void set(uint32_t index, Texture* texture, TextureView view, bool storage) = 0;
  virtual void setBuffer(uint32_t index, Buffer* buffer, uint32_t elements, uint32_t stride, bool storage) = 0;
  // The set's first entry in the shader-visible heap: shaders reach entry n at heapIndex() + n.
  virtual uint32_t heapIndex() const = 0;
};

class TimestampSet : public Object {
 public:
  ObjectKind kind() const override { return ObjectKind::TimestampSet; }
};

class IndirectSignature : public Object {
 public:
  ObjectKind kind() const override { return ObjectKind::IndirectSignature; }
};

}  // namespace tovrel::rhi

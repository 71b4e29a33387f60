#pragma once
// The renderer's set-up rules that need no GPU: its environment switches, the device options asked of
// the rendering interface, and the growth of its buffer pairs.
#include <cstdint>
#include <memory>
#include <string>

#include "rhi/rhi_device.h"

namespace kelvarn::gfx {

struct RendererSwitches {
  bool dust_filter = false;   // KELVARN_DUST_FILTER: on only when it begins with "1"
  bool plane_filter = true;   // KELVARN_PLANE_FILTER: on unless it begins with "0"
  bool edge_dither = false;   // KELVARN_EDGE_DITHER: on only when it begins with "1"
  bool operator==(const RendererSwitches&) const = default;
};

// The switches from the three variables' values (null when unset).
RendererSwitches renderer_switches(const char* dust, const char* plane, const char* edge);

// Device options for the software adapter or the default one, changed by the tokens of KELVARN_GPU_CAPS
// ("sm65", "norov", "debug", "gbv"; null when unset).
tovrel::rhi::DeviceOptions renderer_device_options(bool warp, const char* gpu_caps);

// The "gpu caps:" line printed when KELVARN_GPU_CAPS is set.
std::string gpu_caps_line(const tovrel::rhi::Device& device);

// A device-memory buffer with an upload buffer of the same size.
struct BufferPair {
  std::shared_ptr<tovrel::rhi::Buffer> gpu;
  std::shared_ptr<tovrel::rhi::Buffer> upload;
  uint64_t capacity = 0;
};

// Makes both buffers anew, at the smallest power of two from 64 KB that holds `bytes`, unless the pair
// already holds that many.
void grow(tovrel::rhi::Device& device, BufferPair& pair, uint64_t bytes, const char* name);

// A layer drawn into and then sampled: width x height of `format`, render target and sampled, made sampled.
tovrel::rhi::TextureDesc layer_desc(tovrel::rhi::Format format, int32_t width, int32_t height, const char* name);

}  // namespace kelvarn::gfx

/*
 * Turns environment strings into renderer settings and describes or creates the GPU resources that
 * drawing needs. The switch and option functions depend only on their arguments, while grow
 * changes the buffer pair it is given and keeps it for later calls that fit.
 */
#include "gfx/renderer_setup.h"

#include <cstdio>
#include <string_view>

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

RendererSwitches renderer_switches(const char* dust, const char* plane, const char* edge) {
  // Only the first character counts, so "10" acts as "1"; a null or empty value matches neither
  // digit, which leaves the plane filter on.
  auto begins = [](const char* value, char c) { return value != nullptr && value[0] == c; };
  return {begins(dust, '1'), !begins(plane, '0'), begins(edge, '1')};
}

rhi::DeviceOptions renderer_device_options(bool warp, const char* gpu_caps) {
  rhi::DeviceOptions options;
  options.adapter = warp ? "warp" : "";
  options.maxAnisotropy = 1;
  options.releaseBudgetMs = 0.5;
  if (gpu_caps != nullptr) {
    const std::string_view caps(gpu_caps);
    // Tokens are found as substrings, so their order and separators do not matter.
    auto has = [&caps](std::string_view token) { return caps.find(token) != std::string_view::npos; };
    if (has("sm65")) options.shaderModelCap = 0x65;
    if (has("norov")) options.noRov = true;
    if (has("debug")) options.debugLayer = true;
    // GPU validation is requested together with the debug layer, even without a "debug" token.
    if (has("gbv")) options.debugLayer = options.gpuValidation = true;
  }
  return options;
}

std::string gpu_caps_line(const rhi::Device& device) {
  char line[160];
  std::snprintf(line, sizeof line, "gpu caps: shader model 0x%X, rasterizer-ordered views %d, debug layer %d\n",
                unsigned(device.caps().shaderModel), int(device.caps().rov), int(device.debugLayerOn()));
  return line;
}

void grow(rhi::Device& device, BufferPair& pair, uint64_t bytes, const char* name) {
  // Capacity never shrinks. When the pair is replaced, the old contents are not copied, so data
  // must be written after this call. A request for 100000 bytes gives 131072.
  if (pair.gpu && pair.capacity >= bytes) return;
  uint64_t capacity = 0x10000;
  while (capacity < bytes) capacity *= 2;
  pair.gpu = device.createBuffer({capacity, rhi::Memory::MemoryDevice, rhi::UseSampled | rhi::UseCopyDest, 0,
                                  rhi::UseSampled, name}, nullptr, 0);
  pair.upload = device.createBuffer({capacity, rhi::Memory::MemoryUpload, rhi::UseCopySource, 0, 0, name}, nullptr, 0);
  pair.capacity = capacity;
}

rhi::TextureDesc layer_desc(rhi::Format format, int32_t width, int32_t height, const char* name) {
  rhi::TextureDesc desc;
  desc.format = format;
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.uses = rhi::UseSampled | rhi::UseRenderTarget;
  desc.initialUse = rhi::UseSampled;
  desc.name = name;
  return desc;
}

}  // namespace kelvarn::gfx

/*
 * Keeps a render target and its read-back buffer at one size and unpacks a finished copy into
 * tight RGB rows. ensure_display_target replaces both together, so layout, buffer and recorded
 * size stay in step; the picture must be drawn and copied into the buffer before read_back_rgb
 * reads the mapped memory.
 */
#include "gfx/display_target.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

void ensure_display_target(rhi::Device& device, rhi::DescriptorSet& descriptors, int32_t entry,
                           DisplayTarget& target, int32_t width, int32_t height, const char* name,
                           const char* readback_name) {
  // A match returns before the descriptor is set, so the entry keeps what an earlier call put
  // there.
  if (target.texture && width == target.width && height == target.height) return;
  rhi::TextureDesc desc;
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.uses = rhi::UseSampled | rhi::UseRenderTarget | rhi::UseCopySource;
  desc.initialUse = rhi::UseSampled;
  desc.name = name;
  // The old display may still be read by work in flight.
  if (target.texture) device.retire(std::move(target.texture), device.signal());
  if (target.readback) device.retire(std::move(target.readback), device.signal());
  target.texture = device.createTexture(desc);
  target.layout = device.copyLayout(rhi::Format::RGBA8Unorm, uint32_t(width), uint32_t(height), 0);
  // Sized from the layout, not width x height x 4, since rows may be padded to the copy's pitch.
  target.readback = device.createBuffer({target.layout.offset + target.layout.totalBytes,
                                         rhi::Memory::MemoryReadback, rhi::UseCopyDest, 0, 0, readback_name},
                                        nullptr, 0);
  if (entry >= 0) descriptors.set(uint32_t(entry), target.texture.get(), {}, false);
  target.width = width;
  target.height = height;
}

void read_back_rgb(const DisplayTarget& target, RgbPicture& out) {
  out.width = target.width;
  out.height = target.height;
  out.rgb.resize(size_t(target.width) * size_t(target.height) * 3);
  const auto* bytes = static_cast<const uint8_t*>(target.readback->mapped()) + target.layout.offset;
  for (int32_t y = 0; y < target.height; ++y) {
    const uint8_t* row = bytes + uint64_t(y) * target.layout.rowPitch;
    uint8_t* to = &out.rgb[size_t(y) * size_t(target.width) * 3];
    for (int32_t x = 0; x < target.width; ++x) {
      // Alpha is dropped: pixel 2 goes from bytes 8 to 10 of its row to bytes 6 to 8.
      to[3 * x] = row[4 * x];
      to[3 * x + 1] = row[4 * x + 1];
      to[3 * x + 2] = row[4 * x + 2];
    }
  }
}

bool valid_image_side(int32_t side) { return side >= 1 && side <= 16384; }

bool valid_rgb_picture(const RgbPicture& picture) {
  // The sides are checked first, so a negative one is not turned into a huge size_t.
  return valid_image_side(picture.width) && valid_image_side(picture.height) &&
         picture.rgb.size() == size_t(picture.width) * size_t(picture.height) * 3;
}

}  // namespace kelvarn::gfx

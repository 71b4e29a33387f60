#pragma once
// A picture the renderer draws and reads back: the RGBA8 texture, its copy layout and read-back buffer.
#include <cstdint>
#include <memory>

#include "gfx/renderer.h"
#include "rhi/rhi_device.h"

namespace kelvarn::gfx {

struct DisplayTarget {
  std::shared_ptr<tovrel::rhi::Texture> texture;
  tovrel::rhi::CopyLayout layout;
  std::shared_ptr<tovrel::rhi::Buffer> readback;
  int32_t width = 0, height = 0;
};

// A picture of the caller's uploaded for a pass to read: the RGBA8 texture, its upload buffer and layout.
struct SourcePicture {
  std::shared_ptr<tovrel::rhi::Texture> texture;
  tovrel::rhi::CopyLayout layout;
  std::shared_ptr<tovrel::rhi::Buffer> upload;
  int32_t width = 0, height = 0;
};

// Makes the target's texture (sampled, render target, copy source) and read-back buffer when missing or of
// another size, retiring the old ones to work in flight, and sets descriptor entry `entry` (unless -1) to
// the texture.
void ensure_display_target(tovrel::rhi::Device& device, tovrel::rhi::DescriptorSet& descriptors, int32_t entry,
                           DisplayTarget& target, int32_t width, int32_t height, const char* name,
                           const char* readback_name);

// Whether a picture side fits the device's image limit (16384 on lavapipe), and whether a caller's picture
// has such sides and exactly width x height x 3 bytes.
bool valid_image_side(int32_t side);
bool valid_rgb_picture(const RgbPicture& picture);

// The read-back bytes of a finished copy of the target as RGB rows.
void read_back_rgb(const DisplayTarget& target, RgbPicture& out);

}  // namespace kelvarn::gfx

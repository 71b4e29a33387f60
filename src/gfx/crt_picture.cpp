// The CRT pass: its constants from the display settings and the beam position; a light pass of two compute
// dispatches that works out once what many output pixels read of both pictures (the native pixels' linear light,
// each output column's line colours, the glow's interpolations across) into a buffer, where the pixel pass reads
// it without the heap's switch; and the CRT version of two caller's pictures drawn off screen and read back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"
#include "rhi/shader_code.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

constexpr uint32_t kCrtWords = 17;
constexpr uint32_t kLightWords = kCrtWords + 2;
constexpr uint32_t kLightGroup = 8;  // the light pass's threads a group, across and down

const rhi::Layout kCrtLayout = [] {
  rhi::Layout l;
  l.name = "crt";
  l.graphics = true;
  l.count = 2;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, kCrtWords, rhi::Visibility::Pixel};
  l.entries[1] = {rhi::EntryKind::ReadOnlyBuffer, 0, 0, rhi::Visibility::Pixel};
  return l;
}();

const rhi::Layout kCrtLightLayout = [] {
  rhi::Layout l;
  l.name = "crt light";
  l.count = 2;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, kLightWords, rhi::Visibility::All};
  l.entries[1] = {rhi::EntryKind::StorageBuffer, 0, 0, rhi::Visibility::All};
  return l;
}();

std::string size_text(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// A picture's part of the light pass's buffer (crt.hlsli): a 16-byte header, 16 bytes of light a native pixel, 4 a
// texel, 16 a line colour of an output column and a native line and 12 for the glow's three interpolations of an
// output column and a texel row; rounded up to 256, so that the next picture's part starts aligned.
uint64_t crt_part_bytes(uint64_t width, uint64_t height, uint64_t dots, uint64_t lines, uint64_t columns) {
  const uint64_t bytes = 16 + 16 * dots * lines + 4 * width * height + 16 * columns * lines + 12 * columns * height;
  return (bytes + 255) & ~uint64_t(255);
}

// The output columns the pass draws: those whose centres lie left of the rectangle's right edge.
int32_t crt_columns(const ViewRect& view, int32_t out_width) {
  return int32_t(std::clamp(std::ceil(view.x + view.width), 1.0f, float(out_width)));
}

uint32_t groups(int32_t a, int32_t b) { return (uint32_t(std::max(a, b)) + kLightGroup - 1) / kLightGroup; }

}  // namespace

void VulkanRenderer::make_crt_pipelines() {
  crt_ = screen_pipeline(*device_, kCrtLayout, "blit vs", "crt ps", rhi::Format::RGBA8Unorm);
  for (auto [pipeline, name] : {std::pair{&crt_light_, "crt light cs"}, std::pair{&crt_lines_, "crt lines cs"}}) {
    const rhi::ShaderCode code = rhi::shader_code(name);
    *pipeline = device_->computePipeline(kCrtLightLayout, {name, code.entry, code.words, code.size});
  }
}

uint64_t VulkanRenderer::fitting_crt_part(int32_t width, int32_t height, const ViewRect& view, int32_t out_width,
                                            int32_t native_width, int32_t native_height) const {
  const uint64_t part = crt_part_bytes(uint64_t(width), uint64_t(height), uint64_t(native_width),
                                       uint64_t(native_height), uint64_t(crt_columns(view, out_width)));
  // The shaders address the buffer with 32-bit offsets.
  return 2 * part <= std::min<uint64_t>(device_->caps().maxStorageBufferRange, 0xFFFFFFFFu) ? part : 0;
}

void VulkanRenderer::prepare_crt(rhi::CommandList& list, uint32_t current, uint32_t previous, int32_t width,
                                 int32_t height, const ViewRect& view, int32_t out_width, int32_t native_width,
                                 int32_t native_height) {
  const int32_t columns = crt_columns(view, out_width);
  const uint64_t part = fitting_crt_part(width, height, view, out_width, native_width, native_height);
  if (part == 0) {
    rhi::throwRule("crt pass: pictures of " + size_text(width, height) + " texels and " +
                   size_text(native_width, native_height) + " dots are more than one buffer holds");
  }
  if (!crt_pictures_ || crt_pictures_bytes_ < 2 * part) {
    if (crt_pictures_) device_->retire(std::move(crt_pictures_), device_->signal());
    crt_pictures_ = device_->createBuffer(
        {2 * part, rhi::Memory::MemoryDevice, rhi::UseSampled | rhi::UseStorage, 0, rhi::UseStorage, "crt pictures"},
        nullptr, 0);
    crt_pictures_bytes_ = 2 * part;
  }
  uint32_t words[kLightWords] = {descriptors_->heapIndex() + current, descriptors_->heapIndex() + previous};
  const float floats[6] = {view.x, view.y, view.width, view.height, float(native_height), float(native_width)};
  std::memcpy(&words[2], floats, sizeof floats);
  words[kCrtWords] = uint32_t(columns);
  words[kCrtWords + 1] = uint32_t(part);
  list.use(*crt_pictures_, rhi::UseStorage);
  list.setPipeline(*crt_light_);
  list.setConstants(0, words, kLightWords, 0);
  list.setBuffer(0, crt_pictures_.get(), 0, true);
  list.dispatch(groups(width, native_width), groups(height, native_height), 2);
  list.uavBarrier(crt_pictures_.get());
  list.setPipeline(*crt_lines_);
  list.setConstants(0, words, kLightWords, 0);
  list.setBuffer(0, crt_pictures_.get(), 0, true);
  list.dispatch(groups(columns, 0), groups(height, native_height), 2);
  list.use(*crt_pictures_, rhi::UseSampled);
}

void VulkanRenderer::draw_crt(rhi::CommandList& list, const ViewRect& view, int32_t native_width,
                              int32_t native_height, const DisplayParams& params, const BeamTiming& timing) {
  const float floats[15] = {view.x,
                            view.y,
                            view.width,
                            view.height,
                            float(native_height),
                            float(native_width),
                            0,
                            std::clamp(params.strength, 0.0f, 1.0f),
                            params.refreshes_per_field,
                            timing.phase,
                            std::clamp(params.beam_decay, 0.0001f, 0.99f),
                            std::max(timing.span, 1.0f),
                            std::clamp(params.beam_brightness, 0.0f, 1.0f),
                            0,
                            0};
  // The heap entries are the light pass's: this pass reads its buffer.
  uint32_t words[kCrtWords] = {};
  std::memcpy(&words[2], floats, sizeof floats);
  words[8] = uint32_t(std::clamp(params.crt_mask, 0, 3));
  words[15] = uint32_t(timing.refreshes);
  words[16] = timing.restart ? 1u : 0u;
  list.setPipeline(*crt_);
  list.setConstants(0, words, kCrtWords, 0);
  list.setBuffer(0, crt_pictures_.get(), 0, false);
  list.draw(3, 0, 1, 0);
}

bool VulkanRenderer::read_crt_picture(const RgbPicture& current, const RgbPicture* previous, int32_t native_width,
                                      int32_t native_height, int32_t out_width, int32_t out_height,
                                      const ViewRect& view, const DisplayParams& params, const BeamTiming& timing,
                                      RgbPicture& out, std::string& error) {
  if (!valid_image_side(out_width) || !valid_image_side(out_height)) {
    error = "read_crt_picture: size " + size_text(out_width, out_height) + " is not valid";
    return false;
  }
  if (!valid_image_side(native_width) || !valid_image_side(native_height)) {
    error = "read_crt_picture: native size " + size_text(native_width, native_height) + " is not valid";
    return false;
  }
  if (!valid_rgb_picture(current)) {
    error = "read_crt_picture: the picture is not " + size_text(current.width, current.height) + " RGB";
    return false;
  }
  if (fitting_crt_part(current.width, current.height, view, out_width, native_width, native_height) == 0) {
    error = "read_crt_picture: native size " + size_text(native_width, native_height) + " is too large";
    return false;
  }
  // A previous picture of another size is not used; one of the right size must hold all its bytes.
  if (previous != nullptr && (previous->width != current.width || previous->height != current.height)) {
    previous = nullptr;
  }
  if (previous != nullptr && !valid_rgb_picture(*previous)) {
    error = "read_crt_picture: the previous picture is not " + size_text(previous->width, previous->height) + " RGB";
    return false;
  }
  return draw_and_read(crt_target_, out, error, [&](rhi::CommandList& list) {
    upload_source_picture(list, crt_current_, current, 7, "crt picture", "crt pictures upload");
    upload_source_picture(list, crt_previous_, previous != nullptr ? *previous : current, 8, "crt previous picture",
                          "crt pictures upload");
    ensure_display_target(*device_, *descriptors_, -1, crt_target_, out_width, out_height, "crt target",
                          "crt readback");
    prepare_crt(list, 7, 8, current.width, current.height, view, out_width, native_width, native_height);
    list.use(*sprite_layer_, rhi::UseSampled, -1);
    list.use(*crt_target_.texture, rhi::UseRenderTarget, -1);
    rhi::Attachment colours[4] = {};
    colours[0].texture = crt_target_.texture.get();
    colours[0].load = 1;
    list.beginPass(colours, {});
    list.setViewport({view.x, view.y, view.width, view.height, 0, 1});
    list.setScissor({0, 0, out_width, out_height});
    draw_crt(list, view, native_width, native_height, params, timing);
    list.endPass();
  });
}

}  // namespace kelvarn::gfx

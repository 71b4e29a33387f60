// The CRT pass: its constants from the display settings and the beam position; a light pass of two compute
// dispatches that works out once what many output pixels read of both pictures (the native pixels' linear light and
// the texels, then each output column's line colours and the glow's interpolations across) into textures, and with
// the beam on a dispatch that works out each output row's refreshes, which each next dispatch and the pixel pass
// read as storage textures by fixed register; and the CRT version of two caller's pictures drawn off screen and
// read back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>

#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"
#include "rhi/shader_code.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

// The `Crt` record; the light pass's adds the output columns its tables cover, the beam's the output rows.
constexpr uint32_t kLightWords = kCrtWords + 1;
constexpr uint32_t kLightGroup = 8;  // the light pass's and the beam's threads a group, across and down
constexpr int32_t kBeamTerms = 66;   // the beam's table: a row's count of refreshes and the 65 at most

// A layout of the constants record and `textures` storage textures at registers 0 up, as every CRT pass has.
rhi::Layout storage_texture_layout(const char* name, bool graphics, uint8_t words, uint8_t textures,
                                   rhi::Visibility visibility) {
  rhi::Layout l;
  l.name = name;
  l.graphics = graphics;
  l.count = uint8_t(textures + 1);
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, words, visibility};
  for (uint8_t t = 0; t < textures; ++t) l.entries[t + 1] = {rhi::EntryKind::StorageTexture, t, 0, visibility};
  return l;
}

const rhi::Layout kCrtLayout = storage_texture_layout("crt", true, kCrtWords, 3, rhi::Visibility::Pixel);
const rhi::Layout kCrtBeamLayout = storage_texture_layout("crt beam", false, kLightWords, 1, rhi::Visibility::All);
const rhi::Layout kCrtLightLayout = storage_texture_layout("crt light", false, kLightWords, 2, rhi::Visibility::All);
const rhi::Layout kCrtLinesLayout = storage_texture_layout("crt lines", false, kLightWords, 4, rhi::Visibility::All);

std::string size_text(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// The output columns (rows) the pass draws: those whose centres lie left of (above) the rectangle's far edge.
int32_t crt_extent(float start, float length, int32_t out_length) {
  return int32_t(std::clamp(std::ceil(start + length), 1.0f, float(out_length)));
}

uint32_t groups(int32_t a, int32_t b) { return (uint32_t(std::max(a, b)) + kLightGroup - 1) / kLightGroup; }

}  // namespace

void VulkanRenderer::make_crt_pipelines() {
  crt_ = screen_pipeline(*device_, kCrtLayout, "blit vs", "crt ps", rhi::Format::RGBA8Unorm);
  for (auto [pipeline, layout, name] : {std::tuple{&crt_light_, &kCrtLightLayout, "crt light cs"},
                                        std::tuple{&crt_lines_, &kCrtLinesLayout, "crt lines cs"},
                                        std::tuple{&crt_beam_, &kCrtBeamLayout, "crt beam cs"}}) {
    const rhi::ShaderCode code = rhi::shader_code(name);
    *pipeline = device_->computePipeline(*layout, {name, code.entry, code.words, code.size});
  }
}

bool VulkanRenderer::crt_fits(int32_t height, int32_t native_height) {
  return valid_image_side(2 * std::max(height, native_height));
}

void VulkanRenderer::ensure_crt_texture(std::shared_ptr<rhi::Texture>& texture, rhi::Format format, int32_t width,
                                        int32_t height, const char* name) {
  if (texture && texture->desc().width == uint32_t(width) && texture->desc().height == uint32_t(height)) return;
  if (texture) device_->retire(std::move(texture), device_->signal());
  rhi::TextureDesc desc;
  desc.format = format;
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.uses = rhi::UseStorage | rhi::UseSampled;
  desc.name = name;
  texture = device_->createTexture(desc);
}

void VulkanRenderer::prepare_crt(rhi::CommandList& list, uint32_t current, uint32_t previous, int32_t width,
                                 int32_t height, const ViewRect& view, int32_t out_width, int32_t out_height,
                                 int32_t native_width, int32_t native_height, const DisplayParams& params,
                                 const BeamTiming& timing) {
  const int32_t columns = crt_extent(view.x, view.width, out_width);
  if (!crt_fits(height, native_height)) {
    rhi::throwRule("crt pass: pictures of " + size_text(width, height) + " texels and " +
                   size_text(native_width, native_height) + " dots are more than the light pass holds");
  }
  ensure_crt_texture(crt_native_light_, rhi::Format::RGBA32Float, native_width, 2 * native_height, "crt light");
  ensure_crt_texture(crt_texels_, rhi::Format::R32Uint, width, 2 * height, "crt texels");
  ensure_crt_texture(crt_line_colours_, rhi::Format::RGBA32Float, columns, 2 * native_height, "crt lines");
  ensure_crt_texture(crt_glow_rows_, rhi::Format::RGBA32Uint, columns, 2 * height, "crt glow");
  set_crt_record(view, native_width, native_height, params, timing);
  uint32_t words[kLightWords] = {};
  std::copy(crt_record_.begin(), crt_record_.end(), words);
  words[0] = descriptors_->heapIndex() + current;
  words[1] = descriptors_->heapIndex() + previous;
  words[kCrtWords] = uint32_t(columns);
  list.use(*crt_native_light_, rhi::UseStorage, -1);
  list.use(*crt_texels_, rhi::UseStorage, -1);
  list.setPipeline(*crt_light_);
  list.setConstants(0, words, kLightWords, 0);
  list.setTexture(0, *crt_native_light_, true);
  list.setTexture(1, *crt_texels_, true);
  list.dispatch(groups(width, native_width), groups(height, native_height), 2);
  list.use(*crt_native_light_, rhi::UseComputeRead, -1);
  list.use(*crt_texels_, rhi::UseComputeRead, -1);
  list.use(*crt_line_colours_, rhi::UseStorage, -1);
  list.use(*crt_glow_rows_, rhi::UseStorage, -1);
  list.setPipeline(*crt_lines_);
  list.setConstants(0, words, kLightWords, 0);
  list.setTexture(0, *crt_native_light_, true);
  list.setTexture(1, *crt_texels_, true);
  list.setTexture(2, *crt_line_colours_, true);
  list.setTexture(3, *crt_glow_rows_, true);
  list.dispatch(groups(columns, 0), groups(height, native_height), 2);
  const int32_t rows = crt_extent(view.y, view.height, out_height);
  ensure_crt_texture(crt_beam_terms_, rhi::Format::RGBA32Float, kBeamTerms, rows, "crt beam");
  if (params.refreshes_per_field != 0) {
    words[kCrtWords] = uint32_t(rows);
    list.use(*crt_beam_terms_, rhi::UseStorage, -1);
    list.setPipeline(*crt_beam_);
    list.setConstants(0, words, kLightWords, 0);
    list.setTexture(0, *crt_beam_terms_, true);
    list.dispatch(groups(rows, 0), 1, 1);
  }
  // Read by the pixel pass as storage textures: the read state covers storage reads in the general layout.
  list.use(*crt_line_colours_, rhi::UseSampled, -1);
  list.use(*crt_glow_rows_, rhi::UseSampled, -1);
  list.use(*crt_beam_terms_, rhi::UseSampled, -1);
}

void VulkanRenderer::set_crt_record(const ViewRect& view, int32_t native_width, int32_t native_height,
                                    const DisplayParams& params, const BeamTiming& timing) {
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
  // The heap entries are the light pass's: the pixel pass reads its textures.
  crt_record_ = {};
  std::memcpy(&crt_record_[2], floats, sizeof floats);
  crt_record_[8] = uint32_t(std::clamp(params.crt_mask, 0, 3));
  crt_record_[15] = uint32_t(timing.refreshes);
  crt_record_[16] = timing.restart ? 1u : 0u;
}

void VulkanRenderer::draw_crt(rhi::CommandList& list) {
  list.setPipeline(*crt_);
  list.setConstants(0, crt_record_.data(), kCrtWords, 0);
  list.setTexture(0, *crt_line_colours_, true);
  list.setTexture(1, *crt_glow_rows_, true);
  list.setTexture(2, *crt_beam_terms_, true);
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
  if (!crt_fits(1, native_height)) {
    error = "read_crt_picture: native size " + size_text(native_width, native_height) + " is too large";
    return false;
  }
  if (!crt_fits(current.height, 1)) {
    error = "read_crt_picture: a picture of " + size_text(current.width, current.height) + " texels is too large";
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
    prepare_crt(list, 7, 8, current.width, current.height, view, out_width, out_height, native_width, native_height,
                params, timing);
    list.use(*sprite_layer_, rhi::UseSampled, -1);
    list.use(*crt_target_.texture, rhi::UseRenderTarget, -1);
    rhi::Attachment colours[4] = {};
    colours[0].texture = crt_target_.texture.get();
    colours[0].load = 1;
    list.beginPass(colours, {});
    list.setViewport({view.x, view.y, view.width, view.height, 0, 1});
    list.setScissor({0, 0, out_width, out_height});
    draw_crt(list);
    list.endPass();
  });
}

}  // namespace kelvarn::gfx

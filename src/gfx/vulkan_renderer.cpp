/*
 * Sets up and tears down the renderer and holds the setters that decide whether a drawn KEX1 layer
 * may be kept. The factories construct a renderer and run its initialisation, which makes the
 * device, then the pipelines from the layouts below, then the fixed buffers, textures and
 * descriptor set. Frame work starts with the prologue, which waits for the last submission, and
 * moves memory images to the GPU through pairs of upload and device buffers. The kept layer hangs
 * on one cache key: whatever changes the layer's look sets the key to -1.
 */
#include "gfx/vulkan_renderer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rhi/rhi_error.h"
#include "rhi/shader_code.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

// Entry 0 is the sprite layer; the others start null and are filled as their textures are made.
constexpr uint32_t kDescriptorEntries = 10;

// The buffers sit at registers 0, 1, 2 and 4; register 3 is not part of this layout. Layouts
// copied from this one take over any change made here.
const rhi::Layout kKex2Layout = [] {
  rhi::Layout l;
  l.name = "kex2";
  l.graphics = true;
  l.count = 5;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, 4, rhi::Visibility::Pixel};
  l.entries[1] = {rhi::EntryKind::ReadOnlyBuffer, 0, 0, rhi::Visibility::Pixel};
  l.entries[2] = {rhi::EntryKind::ReadOnlyBuffer, 1, 0, rhi::Visibility::Pixel};
  // The vertex stage reads the registers once for the triangle.
  l.entries[3] = {rhi::EntryKind::ReadOnlyBuffer, 2, 0, rhi::Visibility::All};
  l.entries[4] = {rhi::EntryKind::ReadOnlyBuffer, 4, 0, rhi::Visibility::Pixel};
  return l;
}();

// Copies the layout above and widens only its constants from 4 to 8 words. It has to stay below
// its source, because objects in one source file are initialised in the order of their
// definitions.
const rhi::Layout kKex2xLayout = [] {
  rhi::Layout l = kKex2Layout;
  l.name = "kex2x";
  l.entries[0].count = 8;
  return l;
}();

const rhi::Layout kBlitLayout = [] {
  rhi::Layout l;
  l.name = "blit";
  l.graphics = true;
  l.count = 1;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, 1, rhi::Visibility::Pixel};
  return l;
}();

const rhi::Layout kBoxLayout = [] {
  rhi::Layout l;
  l.name = "box";
  l.graphics = true;
  l.count = 1;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, 5, rhi::Visibility::Pixel};
  return l;
}();

// Starts from the blit layout, so it must be defined after it; only the name and the constant
// count, 3 in place of 1, differ.
const rhi::Layout kOverlayLayout = [] {
  rhi::Layout l = kBlitLayout;
  l.name = "overlay";
  l.entries[0].count = 3;
  return l;
}();

// The settings menu over the picture: colour by its alpha, the alpha kept for the shade below it.
constexpr rhi::ColorBlend kOverlayBlend{true, rhi::Blend::SrcAlpha, rhi::Blend::InvSrcAlpha, rhi::Blend::One,
                                        rhi::Blend::InvSrcAlpha};

// The KEX1 layer's resolve pass (native and scaled) and, not a graphics layout, its marking pass: the target
// size and chunk count, the video RAM, the lists and the resolve's tiles, the marks.
const rhi::Layout kKex1Layout = [] {
  rhi::Layout l;
  l.name = "kex1";
  l.graphics = true;
  l.count = 7;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, 4, rhi::Visibility::All};
  // Registers 0 to 4 go to entries 1 to 5, since entry 0 holds the constants; the storage buffer
  // follows as entry 6.
  for (uint8_t t = 0; t < 5; ++t) l.entries[t + 1] = {rhi::EntryKind::ReadOnlyBuffer, t, 0, rhi::Visibility::All};
  l.entries[6] = {rhi::EntryKind::StorageBuffer, 0, 0, rhi::Visibility::All};
  return l;
}();

// Keeps the resolve layout's entries, so both passes bind the same buffers at the same places;
// only the compute pipelines are made with it.
const rhi::Layout kKex1MarkLayout = [] {
  rhi::Layout l = kKex1Layout;
  l.name = "kex1 mark";
  l.graphics = false;
  return l;
}();

const rhi::Layout kKex1xLayout = [] {
  rhi::Layout l;
  l.name = "kex1x";
  l.graphics = true;
  l.count = 5;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, 4, rhi::Visibility::Vertex};
  for (uint8_t t = 0; t < 4; ++t) l.entries[t + 1] = {rhi::EntryKind::ReadOnlyBuffer, t, 0, rhi::Visibility::All};
  return l;
}();

// Looks the code up by name and leaves the specialisation unset; screen_pipeline adds it where one
// is given.
rhi::Shader shader(const char* name) {
  const rhi::ShaderCode code = rhi::shader_code(name);
  return {name, code.entry, code.words, code.size};
}

}  // namespace

// Specialisation constants reach the pixel stage only, and the blend applies to the first target
// only. Without a second format that target stays None.
std::shared_ptr<rhi::Pipeline> screen_pipeline(rhi::Device& device, const rhi::Layout& layout, const char* vs,
                                               const char* ps, rhi::Format target, const rhi::ColorBlend& blend,
                                               rhi::Format second, const uint32_t* specialization,
                                               uint32_t specialization_count) {
  rhi::GraphicsPipelineDesc desc;
  desc.layout = &layout;
  desc.vs = shader(vs);
  desc.ps = shader(ps);
  desc.ps.specialization = specialization;
  desc.ps.specializationCount = specialization_count;
  desc.colorFormats[0] = target;
  desc.colorFormats[1] = second;
  desc.blend[0] = blend;
  desc.cull = rhi::CullMode::Back;
  return device.graphicsPipeline(desc);
}

namespace {

// When initialisation fails, the half-made renderer is destroyed on return and the caller gets
// null with the reason in error. The destructor therefore has to cope with members that were never
// made.
std::unique_ptr<Renderer> made_renderer(bool warp, bool hardware_only, std::string& error) {
  auto renderer = std::make_unique<VulkanRenderer>();
  if (!renderer->init_renderer(warp, error, hardware_only)) return nullptr;
  return renderer;
}

}  // namespace

std::unique_ptr<Renderer> make_renderer(bool warp, std::string& error) { return made_renderer(warp, false, error); }

std::unique_ptr<Renderer> make_hardware_renderer(std::string& error) { return made_renderer(false, true, error); }

// The filter and dither switches are read from the environment once, here, so a later change of
// the variables does not reach this renderer.
VulkanRenderer::VulkanRenderer()
    : switches_(renderer_switches(std::getenv("KELVARN_DUST_FILTER"), std::getenv("KELVARN_PLANE_FILTER"),
                                  std::getenv("KELVARN_EDGE_DITHER"))) {
  // A starting value only: init_renderer sets 2 instead when the device lacks rasterizer-ordered
  // views.
  depth_.mode = 1;
}

VulkanRenderer::~VulkanRenderer() {
  // Without a device nothing on the GPU was made, so there is nothing to wait for or release in
  // order.
  if (!device_) return;
  swapchain_.reset();
  try {
    device_->waitIdle();
  } catch (const rhi::Error&) {
    // A lost device has nothing left to wait for; the members are released all the same.
  }
  // Members go in the reverse of their order, the device last.
  colour_layer_.reset();
  kex1xc_.reset();
  kex2wc_.reset();
  kex2xc_.reset();
  kex2w_.reset();
  modern_list_.clear();
  scan_readback_.reset();
  scan_reset_.reset();
  scan_.reset();
  fragments_.reset();
  modern_depth_.reset();
  modern_polygons_pair_ = {};
  bilinear_resolve_.reset();
  bilinear_lists_clear_.reset();
  bilinear_lists_.reset();
  bilinear_flat_.reset();
  modern_resolve_.reset();
  modern_lists_clear_.reset();
  modern_lists_.reset();
  modern_flat_.reset();
  scaled_kex1_framebuffer_.reset();
  kex1x_.reset();
  kex1_tiles_ = {};
  scaled_marks_ = {};
  native_marks_ = {};
  kex1x_resolve_.reset();
  kex1x_mark_.reset();
  kex1_mark_.reset();
  kex1_chunks_ = {};
  kex1_lines_ = {};
  kex1_prims_ = {};
  kex1_framebuffer_readback_.reset();
  kex1_framebuffer_.reset();
  kex1_vram_upload_.reset();
  kex1_vram_.reset();
  crt_target_ = {};
  crt_beam_terms_.reset();
  crt_glow_rows_.reset();
  crt_line_colours_.reset();
  crt_texels_.reset();
  crt_native_light_.reset();
  crt_previous_ = {};
  crt_current_ = {};
  box_target_ = {};
  box_picture_ = {};
  scaled_display_ = {};
  kex2_display_ = {};
  descriptors_.reset();
  sprite_upload_.reset();
  sprite_layer_.reset();
  rot_lines_upload_.reset();
  kex2_regs_upload_.reset();
  kex2_cram_upload_.reset();
  kex2_vram_upload_.reset();
  hud_grid_upload_.reset();
  hud_grid_.reset();
  rot_lines_.reset();
  kex2_regs_.reset();
  kex2_cram_.reset();
  kex2_vram_.reset();
  depth_counters_readback_.reset();
  timestamps_.reset();
  previous_display_.reset();
  menu_shot_ = {};
  menu_ = {};
  overlay_.reset();
  blit_linear_.reset();
  blit_.reset();
  kex1_.reset();
  kex2_variants_.clear();
  kex2x_.reset();
  crt_.reset();
  crt_light_.reset();
  crt_lines_.reset();
  crt_beam_.reset();
  box_.reset();
  device_.reset();
}

// Each element of the set-up becomes one specialisation constant of the pixel shader, so a
// pipeline fits only the set-up it was made for.
std::shared_ptr<rhi::Pipeline> VulkanRenderer::make_kex2(const Kex2SetUp& set_up) {
  return screen_pipeline(*device_, kKex2Layout, "kex2 vs", "kex2 ps", rhi::Format::RGBA8Unorm, {}, rhi::Format::None,
                         set_up.data(), uint32_t(set_up.size()));
}

// Stops at the first rhi::Error and returns its text; what was made until then stays in the
// members for the destructor. The device comes first because every later step creates its objects
// through it.
bool VulkanRenderer::init_renderer(bool warp, std::string& error, bool hardware_only) {
  try {
    const char* caps = std::getenv("KELVARN_GPU_CAPS");
    rhi::DeviceOptions options = renderer_device_options(warp, caps);
    // Set after the options are built, so it replaces whatever adapter they named.
    if (hardware_only) options.adapter = "hardware";
    device_ = rhi::Device::create(rhi::Backend::Vulkan, options);
    if (caps != nullptr) std::fputs(gpu_caps_line(*device_).c_str(), stderr);
    rov_available_ = device_->caps().rov;
    // The pipeline table, in order; the rasterizer-ordered pipelines are not among those built here, and the
    // KEX2 picture's are made for each field set-up as it is first drawn (kex2_variants_).
    kex1_ = screen_pipeline(*device_, kKex1Layout, "kex1 vs", "kex1 ps", rhi::Format::R16Uint);
    blit_ = screen_pipeline(*device_, kBlitLayout, "blit vs", "blit ps", rhi::Format::RGBA8Unorm);
    blit_linear_ = screen_pipeline(*device_, kBlitLayout, "blit vs", "blit linear ps", rhi::Format::RGBA8Unorm);
    box_ = screen_pipeline(*device_, kBoxLayout, "blit vs", "box ps", rhi::Format::RGBA8Unorm);
    make_crt_pipelines();
    overlay_ = screen_pipeline(*device_, kOverlayLayout, "blit vs", "overlay ps", rhi::Format::RGBA8Unorm,
                               kOverlayBlend);
    kex2x_ = screen_pipeline(*device_, kKex2xLayout, "kex2 vs", "kex2x ps", rhi::Format::RGBA8Unorm);
    make_wide_kex2_pipelines();
    kex1x_ = screen_pipeline(*device_, kKex1xLayout, "kex1x vs", "kex1x ps", rhi::Format::R16Uint);
    kex1_mark_ = device_->computePipeline(kKex1MarkLayout, shader("kex1 cs"));
    kex1x_mark_ = device_->computePipeline(kKex1MarkLayout, shader("kex1x cs"));
    kex1x_resolve_ =
        screen_pipeline(*device_, kKex1Layout, "kex1x resolve vs", "kex1x resolve ps", rhi::Format::R16Uint);
    make_modern_pipelines();
    // The layout is passed along because it is local to this file while the pipeline is built by a
    // method that needs the same one.
    make_kex1xc_pipeline(kKex1xLayout);
    depth_counters_readback_ = device_->createBuffer(
        {16, rhi::Memory::MemoryReadback, rhi::UseCopyDest, 0, 0, "depth fallback counters readback"}, nullptr, 0);
    const bool fallback = !rov_available_;
    // A layer drawn by the other depth path must not be kept. On a first call without
    // rasterizer-ordered views the flag goes from false to true, the key is set to -1 and the mode
    // becomes 2.
    if (fallback != fallback_active_) kex1_cache_key_ = -1;
    fallback_active_ = fallback;
    depth_.mode = fallback_active_ ? 2 : 1;
    make_scan_pipelines(std::getenv("KELVARN_SLIVER_SCAN"));
    make_fixed_resources();
    return true;
  } catch (const rhi::Error& e) {
    error = e.what();
    return false;
  }
}

// Makes what keeps its size for the renderer's whole life. Each device buffer has an upload buffer
// of the same size, so a full image can be copied across in one go.
void VulkanRenderer::make_fixed_resources() {
  // Device buffers begin in the sampled use, the same one upload_copy leaves them in, so passes
  // find them in one state whether or not a copy came before.
  auto gpu = [this](uint64_t size, const char* name) {
    return device_->createBuffer({size, rhi::Memory::MemoryDevice, rhi::UseSampled | rhi::UseCopyDest, 0,
                                  rhi::UseSampled, name}, nullptr, 0);
  };
  auto upload = [this](uint64_t size, const char* name) {
    return device_->createBuffer({size, rhi::Memory::MemoryUpload, rhi::UseCopySource, 0, 0, name}, nullptr, 0);
  };
  kex2_vram_ = gpu(0x80000, "KEX2 VRAM");
  kex2_cram_ = gpu(4096, "KEX2 colour RAM");
  kex2_regs_ = gpu(512, "KEX2 registers");
  rot_lines_ = gpu(8192, "RBG0 lines");
  hud_grid_ = gpu(0xC000, "widescreen HUD grid");
  hud_grid_upload_ = upload(0xC000, "widescreen HUD grid upload");
  kex2_vram_upload_ = upload(0x80000, "KEX2 VRAM upload");
  kex2_cram_upload_ = upload(4096, "KEX2 colour RAM upload");
  kex2_regs_upload_ = upload(512, "KEX2 registers upload");
  rot_lines_upload_ = upload(8192, "RBG0 lines upload");

  rhi::TextureDesc sprite;
  sprite.format = rhi::Format::R16Uint;
  sprite.width = 512;
  sprite.height = 256;
  sprite.uses = rhi::UseSampled | rhi::UseCopyDest;
  sprite.initialUse = rhi::UseSampled;
  sprite.name = "sprite layer";
  sprite_layer_ = device_->createTexture(sprite);
  sprite_layout_ = device_->copyLayout(rhi::Format::R16Uint, 512, 256, 0);
  // Sized from the copy layout and not from 512 * 256 * 2 = 262144 bytes, so an offset or row
  // padding in the layout still fits.
  sprite_upload_ = upload(sprite_layout_.offset + sprite_layout_.totalBytes, "sprite layer upload");

  descriptors_ = device_->createDescriptorSet(kDescriptorEntries, "renderer");
  // The shaders reach the set's entries through accessors over constant heap indices, counted from 0.
  if (descriptors_->heapIndex() != 0) rhi::throwRule("init_renderer: the descriptor set \"renderer\" is not first in the heap");
  descriptors_->set(0, sprite_layer_.get(), {}, false);
  // Gives entries 1 to 9 a defined null content before any texture exists for them.
  for (uint32_t i = 1; i < kDescriptorEntries; ++i) descriptors_->set(i, nullptr, {}, false);

  kex1_vram_ = gpu(0x80000, "KEX1 VRAM");
  kex1_vram_upload_ = upload(0x80000, "KEX1 VRAM upload");
  // Takes over the sprite layer's format and its 512 x 256 size; only the uses and the name
  // change. It is drawn to and copied from, not sampled.
  rhi::TextureDesc framebuffer = sprite;
  framebuffer.uses = rhi::UseRenderTarget | rhi::UseCopySource;
  framebuffer.initialUse = rhi::UseRenderTarget;
  framebuffer.name = "KEX1 framebuffer";
  kex1_framebuffer_ = device_->createTexture(framebuffer);
  kex1_framebuffer_layout_ = device_->copyLayout(rhi::Format::R16Uint, 512, 256, 0);
  kex1_framebuffer_readback_ =
      device_->createBuffer({kex1_framebuffer_layout_.offset + kex1_framebuffer_layout_.totalBytes,
                             rhi::Memory::MemoryReadback, rhi::UseCopyDest, 0, 0, "KEX1 framebuffer readback"},
                            nullptr, 0);
}

// Call before writing upload buffers or recording a frame: the wait ends the GPU's use of the last
// submission's buffers. The counters are folded after it, when that work has finished writing
// them. A fence of 0 means nothing was submitted yet.
void VulkanRenderer::prologue() {
  if (last_fence_ != 0) device_->wait(last_fence_);
  fold_pending_counters();
}

// The caller fills the upload buffer first; the copy starts at offset 0 in both. Vulkan allows
// such copies only outside a render pass.
void VulkanRenderer::upload_copy(rhi::CommandList& list, rhi::Buffer& destination, rhi::Buffer& upload,
                                 uint64_t bytes) {
  list.use(destination, rhi::UseCopyDest);
  list.copyBuffer(destination, 0, upload, 0, bytes);
  list.use(destination, rhi::UseSampled);
}

void VulkanRenderer::set_widescreen(bool on) {
  // Only a real change drops the kept layer, so setting the same value every frame costs no
  // redraw.
  if (on != widescreen_) kex1_cache_key_ = -1;
  widescreen_ = on;
}

void VulkanRenderer::set_modern_polygons(const std::vector<ModernPolygon>& polygons) {
  // Sizes are compared first, so memcmp never reads past the shorter list, and empty lists skip it
  // because their data pointers may be null. The comparison is by bytes: equal values with
  // different padding only cost a redraw.
  const bool same = polygons.size() == modern_polygons_.size() &&
                    (polygons.empty() ||
                     std::memcmp(polygons.data(), modern_polygons_.data(), polygons.size() * sizeof(ModernPolygon)) == 0);
  if (!same) kex1_cache_key_ = -1;
  modern_polygons_ = polygons;
}

}  // namespace kelvarn::gfx

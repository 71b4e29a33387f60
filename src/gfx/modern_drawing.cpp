// Modern polygons drawn into the scaled KEX1 layer with a per-pixel depth test: a captured frame's placed
// polygons between the 2D chunks drawn before and after them, or a front-end screen whose every command is a
// flat polygon in command order. Without rasterizer-ordered views (always, on this back end) the 3D polygons
// go into per-pixel fragment lists that a resolve pass orders and replays; the lists' counters are read back
// and folded into the depth statistics, and an overflowing fragment buffer grows before the next picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/modern_sink.h"
#include "gfx/vulkan_renderer.h"
#include "rhi/rhi_error.h"
#include "rhi/shader_code.h"

namespace kelvarn::gfx {

namespace rhi = tovrel::rhi;

namespace {

// Polygon i owns vertices 30*i to 30*i+29, so a run of polygons is drawn by scaling its first
// index and count: polygons 3 and 4 are 60 vertices starting at vertex 90.
constexpr uint32_t kVerticesPerPolygon = 30;  // a fan of ten triangles
// Sizes both the constants entry of the layouts and the `frame` array of set_modern_state, and is
// also the word offset at which the filter constants start, so all three move together.
constexpr uint32_t kFrameWords = 7;
constexpr uint32_t kFilterWords = 2;
constexpr uint64_t kFragmentBytes = 16;
constexpr uint64_t kColourWordBytes = 4;
constexpr uint32_t kColourLayerEntry = 5;

// Slot numbers are counted separately for read-only and storage buffers, so 0 and 1 occur twice
// here; the last argument of setBuffer picks between them. Storage buffers are visible to the
// pixel stage alone.
const rhi::Layout kModernLayout = [] {
  rhi::Layout l;
  l.name = "kex1m";
  l.graphics = true;
  l.count = 5;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, kFrameWords, rhi::Visibility::All};
  l.entries[1] = {rhi::EntryKind::ReadOnlyBuffer, 0, 0, rhi::Visibility::All};
  l.entries[2] = {rhi::EntryKind::ReadOnlyBuffer, 1, 0, rhi::Visibility::All};
  l.entries[3] = {rhi::EntryKind::StorageBuffer, 0, 0, rhi::Visibility::Pixel};
  l.entries[4] = {rhi::EntryKind::StorageBuffer, 1, 0, rhi::Visibility::Pixel};
  return l;
}();

// Starts as a copy of kModernLayout, so it must stay defined below it: globals of one source file
// are initialised in order of definition, and the copy would otherwise be empty.
const rhi::Layout kBilinearLayout = [] {
  rhi::Layout l = kModernLayout;
  l.name = "kex1m bilinear";
  l.count = 7;
  // `Filter` follows `Frame` in the one constants record: Vulkan allows one push-constant range a stage.
  l.entries[0].count = kFrameWords + kFilterWords;
  l.entries[5] = {rhi::EntryKind::ReadOnlyBuffer, 2, 0, rhi::Visibility::All};
  l.entries[6] = {rhi::EntryKind::ReadOnlyBuffer, 3, 0, rhi::Visibility::All};
  return l;
}();

const rhi::Layout kScanLayout = [] {
  rhi::Layout l;
  l.name = "kex1m scan";
  l.graphics = true;
  l.count = 2;
  l.entries[0] = {rhi::EntryKind::RootConstants, 0, 6, rhi::Visibility::Pixel};
  l.entries[1] = {rhi::EntryKind::StorageBuffer, 0, 0, rhi::Visibility::Pixel};
  return l;
}();

rhi::Shader shader(const char* name) {
  const rhi::ShaderCode code = rhi::shader_code(name);
  return {name, code.entry, code.words, code.size};
}

// A modern pipeline: culls nothing, the word target (and with `two` the colour layer), each written unless
// `written` is false.
std::shared_ptr<rhi::Pipeline> modern_pipeline(rhi::Device& device, const rhi::Layout& layout, const char* vs,
                                               const char* ps, bool two, bool written) {
  // Only formats, shaders and the write mask differ between the modern pipelines, so those drawn
  // inside one pass agree on its attachments.
  rhi::GraphicsPipelineDesc desc;
  desc.layout = &layout;
  desc.vs = shader(vs);
  desc.ps = shader(ps);
  desc.colorFormats[0] = rhi::Format::R16Uint;
  // Must match the pass: the two-target pipelines are chosen through `pass.bilinear`, which the
  // drawing methods set exactly when they have a colour layer to attach as the second target.
  if (two) desc.colorFormats[1] = rhi::Format::R32Uint;
  // The list and clear pipelines leave their output in storage buffers, yet they run between draws
  // that do write the targets. Masking the writes lets them share that pass instead of needing one
  // without attachments.
  for (rhi::ColorBlend& blend : desc.blend) blend.writeMask = written ? 0xF : 0;
  desc.cull = rhi::CullMode::None;
  return device.graphicsPipeline(desc);
}

// Root constants are sent as 32-bit words, so a float travels as its bit pattern: 1.0 becomes
// 0x3F800000. Copying the bytes avoids the undefined behaviour of a pointer cast.
uint32_t float_bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

}  // namespace

// Builds two parallel sets, one for the word target alone and one that also has the colour layer;
// each drawing step picks its member by `pass.bilinear`. The feature check comes first, so a
// device without it throws before any pipeline is made.
void VulkanRenderer::make_modern_pipelines() {
  // The lists shaders number their fragments by primitive, which needs the device's geometry-shader feature.
  if (!device_->caps().primitiveId)
    rhi::throwRule("init_renderer: the pipeline \"modern lists\" needs the device's geometryShader feature");
  rhi::Device& d = *device_;
  modern_flat_ = modern_pipeline(d, kModernLayout, "kex1m vs", "kex1m flat ps", false, true);
  modern_lists_ = modern_pipeline(d, kModernLayout, "kex1m vs", "kex1m lists ps", false, false);
  modern_lists_clear_ = modern_pipeline(d, kModernLayout, "kex1m clear vs", "kex1m lists clear ps", false, false);
  modern_resolve_ = modern_pipeline(d, kModernLayout, "kex1m clear vs", "kex1m resolve ps", false, true);
  bilinear_flat_ = modern_pipeline(d, kBilinearLayout, "kex1m vs", "kex1m bilinear flat ps", true, true);
  bilinear_lists_ = modern_pipeline(d, kBilinearLayout, "kex1m vs", "kex1m bilinear lists ps", true, false);
  // Uses the same pixel shader as the plain clear, but needs a pipeline of its own because the
  // layout and the number of targets differ.
  bilinear_lists_clear_ =
      modern_pipeline(d, kBilinearLayout, "kex1m clear vs", "kex1m lists clear ps", true, false);
  bilinear_resolve_ = modern_pipeline(d, kBilinearLayout, "kex1m resolve vs", "kex1m bilinear resolve ps", true, true);
  // The environment is read here and not per picture; set_modern_state passes the stored value on
  // with every pipeline it sets.
  depth_tolerance_ = depth_tolerance(std::getenv("KELVARN_DEPTH_TOL"));
}

// Null, an empty string or anything starting with "0" leaves the scan off, with `scan_` null,
// which is what scan_for_tests checks. Other text turns it on: "1" scans with the target's writes
// masked, while "v" writes it too.
void VulkanRenderer::make_scan_pipelines(const char* sliver_scan) {
  if (sliver_scan == nullptr || sliver_scan[0] == '\0' || sliver_scan[0] == '0') return;
  // The marks reach the frame buffer only with "v".
  scan_ = modern_pipeline(*device_, kScanLayout, "kex1m scan vs", "kex1m scan ps", false, sliver_scan[0] == 'v');
  scan_reset_ = modern_pipeline(*device_, kScanLayout, "kex1m scan vs", "kex1m scan reset ps", false, false);
  scan_readback_ = device_->createBuffer(
      {16, rhi::Memory::MemoryReadback, rhi::UseCopyDest, 0, 0, "sliver scan readback"}, nullptr, 0);
}

// Takes in the counts that earlier command lists copied to the readback buffers. It waits for
// nothing itself, so the caller must know that those copies have finished. Clearing each pending
// flag makes sure a picture's counts are folded only once.
void VulkanRenderer::fold_pending_counters() {
  if (scan_pending_) {
    const auto* counts = static_cast<const uint32_t*>(scan_readback_->mapped());
    fold_sliver_counts(sliver_, counts[0], counts[1]);
    scan_pending_ = false;
  }
  if (!counters_pending_) return;
  counters_pending_ = false;
  uint32_t counts[4];
  std::memcpy(counts, depth_counters_readback_->mapped(), sizeof counts);
  // When the fold returns true, the cache key is dropped so that the KEX1 layer is drawn again.
  // ensure_fragments takes the wanted capacity into account at that time.
  if (fold_depth_counters(depth_, counts, fragment_capacity_, wanted_capacity_)) kex1_cache_key_ = -1;
}

// Returns the mode in effect, not the one asked for: 2 is the fallback, 1 the ordered views.
// Asking for 1 on an adapter without them yields 2 and prints the message once; any value but 2
// yields 1 where they exist.
int32_t VulkanRenderer::set_depth_mode(int32_t mode) {
  const bool fallback = mode == 2 || !rov_available_;
  if (mode == 1 && !rov_available_ && !rov_message_shown_) {
    std::fputs("video: depth = rov, but the adapter has no rasterizer-ordered views: the fallback draws\n", stderr);
    rov_message_shown_ = true;
  }
  // Only a change of the effective mode invalidates the cached layer, so setting the same mode
  // repeatedly costs no redraw.
  if (fallback != fallback_active_) kex1_cache_key_ = -1;
  fallback_active_ = fallback;
  depth_.mode = fallback ? 2 : 1;
  return depth_.mode;
}

void VulkanRenderer::set_texture_filter(int32_t filter, int32_t anisotropy) {
  // Clamped before the comparison below, so that requests with the same effect count as no change:
  // 16 and 64 both become 16, and 0 becomes 2.
  anisotropy = std::clamp(anisotropy, 2, 16);
  if (filter == texture_filter_ && anisotropy == anisotropy_) return;
  // The fragment record's size depends on whether colour words ride along.
  if ((filter == 0) != (texture_filter_ == 0)) {
    // Submitted work may still use the buffer, so it is handed to the device to retire and not
    // simply released.
    if (fragments_) device_->retire(std::move(fragments_), device_->signal());
    // The capacity counts records of the old size. Zero makes the reuse test in ensure_fragments
    // fail, so the next picture that needs lists gets a buffer sized for the new record.
    fragment_capacity_ = 0;
    depth_.buffer_capacity = 0;
  }
  texture_filter_ = filter;
  anisotropy_ = anisotropy;
  kex1_cache_key_ = -1;
}

void VulkanRenderer::ensure_modern_depth(int32_t width, int32_t height) {
  // One 4-byte word for each pixel, then four counter words: 640 by 480 takes 1,228,800 + 16
  // bytes. The casts widen before multiplying, so a large picture can't overflow 32 bits.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4 + 16;
  // The buffer only grows. After a smaller picture it is longer than needed, which is why the
  // counters are found from the picture's size and not from the end of the buffer.
  if (modern_depth_ && modern_depth_bytes_ >= bytes) return;
  if (modern_depth_) device_->retire(std::move(modern_depth_), device_->signal());
  modern_depth_ = device_->createBuffer({bytes, rhi::Memory::MemoryDevice,
                                         rhi::UseSampled | rhi::UseStorage | rhi::UseCopySource, 0, rhi::UseStorage,
                                         "modern depth"},
                                        nullptr, 0);
  modern_depth_bytes_ = bytes;
}

void VulkanRenderer::ensure_fragments(uint64_t pixels) {
  // 16 bytes, or 20 when a texture filter adds a colour word; set_texture_filter drops the buffer
  // when this changes.
  const uint64_t record = kFragmentBytes + (texture_filter_ != 0 ? kColourWordBytes : 0);
  // One binding reaches only so far: the rest of a picture's fragments are counted as lost.
  const uint64_t cap = device_->caps().maxStorageBufferRange / record;
  // Room for three fragments a pixel on average, or more if an earlier picture wanted it, but
  // never past the binding limit. At 640 by 480 the base is 921,600 records, or 14,745,600 bytes
  // without colour words.
  const uint64_t capacity = std::min(std::max(3 * pixels, wanted_capacity_), cap);
  if (fragments_ && fragment_capacity_ >= capacity) return;
  if (fragments_) device_->retire(std::move(fragments_), device_->signal());
  fragments_ = device_->createBuffer({capacity * record, rhi::Memory::MemoryDevice, rhi::UseSampled | rhi::UseStorage,
                                      0, rhi::UseStorage, "depth fallback fragments"},
                                     nullptr, 0);
  fragment_capacity_ = capacity;
  depth_.buffer_capacity = capacity;
}

// The layer is cleared on each call, so no colours of an earlier picture remain. The clear is
// recorded outside a render pass, so call this before begin_modern_pass.
rhi::Texture* VulkanRenderer::modern_colour_layer(rhi::CommandList& list, int32_t width, int32_t height) {
  ensure_layer_texture(colour_layer_, colour_layer_width_, colour_layer_height_, rhi::Format::R32Uint, width, height,
                       "KEX1 colour layer", kColourLayerEntry);
  list.use(*colour_layer_, rhi::UseRenderTarget, -1);
  const float clear[4] = {};
  list.clearColor(*colour_layer_, clear);
  return colour_layer_.get();
}

void VulkanRenderer::upload_modern_polygons(rhi::CommandList& list, const std::vector<ModernPolygon>& polygons) {
  // Set before the early return, so that an empty list is recorded as zero and set_modern_state
  // doesn't bind the previous picture's polygons.
  polygon_count_ = uint32_t(polygons.size());
  if (polygons.empty()) return;
  const uint64_t bytes = polygons.size() * sizeof(ModernPolygon);
  grow(*device_, modern_polygons_pair_, bytes, "modern polygons");
  // The structs are copied byte for byte, so the memory layout of ModernPolygon is what the
  // shaders read; a change to its fields must be made on both sides.
  std::memcpy(modern_polygons_pair_.upload->mapped(), polygons.data(), bytes);
  // Records a buffer copy, which Vulkan forbids inside a render pass, so the upload has to precede
  // begin_modern_pass.
  upload_copy(list, *modern_polygons_pair_.gpu, *modern_polygons_pair_.upload, bytes);
}

// Sets the pipeline and everything it reads in one go, and is called again for each pipeline
// change. Needs the polygons uploaded and the depth buffer made, since the count, capacity and
// buffers are taken from the members as they stand.
void VulkanRenderer::set_modern_state(rhi::CommandList& list, rhi::Pipeline& pipeline, const ModernPass& pass,
                                      uint32_t grow_run) {
  list.setPipeline(pipeline);
  // The order of these seven words is a contract with the shaders. The last is the byte offset of
  // the counters, just behind the depth words of this picture.
  const uint32_t frame[kFrameWords] = {uint32_t(pass.scale.native_width), uint32_t(pass.scale.native_height),
                                       uint32_t(pass.width),              float_bits(depth_tolerance_),
                                       grow_run,                          uint32_t(fragment_capacity_),
                                       uint32_t(pass.width) * uint32_t(pass.height) * 4};
  list.setConstants(0, frame, kFrameWords, 0);
  list.setBuffer(0, kex1_vram_.get(), 0, false);
  // With no polygons the KEX1 memory fills the slot, so that the binding isn't left empty.
  list.setBuffer(1, polygon_count_ > 0 ? modern_polygons_pair_.gpu.get() : kex1_vram_.get(), 0, false);
  list.setBuffer(0, modern_depth_.get(), 0, true);
  // A picture of flat polygons alone may never have made a fragment buffer; the depth buffer then
  // fills the slot.
  list.setBuffer(1, fragments_ ? fragments_.get() : modern_depth_.get(), 0, true);
  if (pass.bilinear) {
    list.setBuffer(2, kex2_cram_.get(), 0, false);
    list.setBuffer(3, kex2_regs_.get(), 0, false);
    // The anisotropy counts only for filter 2; otherwise 1 is sent. The second word packs two
    // switches: edge dither is bit 1 and the dust filter bit 0, so both together give 3.
    const uint32_t filter[2] = {texture_filter_ == 2 ? uint32_t(anisotropy_) : 1u,
                                (switches_.edge_dither ? 2u : 0u) | (switches_.dust_filter ? 1u : 0u)};
    // Written behind the frame words in the same constants range, hence the offset of seven.
    list.setConstants(0, filter, kFilterWords, kFrameWords);
  }
}

// The buffers are moved to storage use before beginPass, because such transitions don't belong
// inside a pass. The fragment buffer must therefore already exist here if the pass will draw
// lists.
void VulkanRenderer::begin_modern_pass(rhi::CommandList& list, const ModernPass& pass) {
  list.use(*modern_depth_, rhi::UseStorage);
  if (fragments_) list.use(*fragments_, rhi::UseStorage);
  rhi::Attachment colours[4] = {};
  colours[0].texture = scaled_kex1_framebuffer_.get();
  colours[1].texture = pass.colour_layer;
  list.beginPass(colours, {});
  list.setScissor({0, 0, pass.width, pass.height});
}

// Draws polygons `first` to `first + count - 1` in three steps: clear the per-pixel state, collect
// fragments, resolve them into the targets. It must run inside a pass begun by begin_modern_pass,
// with the fragment buffer made beforehand.
void VulkanRenderer::draw_polygon_lists(rhi::CommandList& list, const ModernPass& pass, uint32_t first,
                                        uint32_t count) {
  // The clear and the resolve each draw one triangle over the framebuffer, whereas the polygons
  // are mapped through the output size, so the viewport switches twice.
  const rhi::Viewport framebuffer{0, 0, float(pass.width), float(pass.height), 0, 1};
  const rhi::Viewport output{0, 0, float(pass.scale.output_width), float(pass.scale.output_height), 0, 1};
  list.setViewport(framebuffer);
  set_modern_state(list, pass.bilinear ? *bilinear_lists_clear_ : *modern_lists_clear_, pass, 0);
  list.draw(3, 0, 1, 0);
  // The polygons' pixel shaders use the buffer that the clear has just written; without the
  // barrier the two draws could overlap on the GPU.
  list.uavBarrier(modern_depth_.get());
  list.setViewport(output);
  // The same polygons are drawn twice, with `grow_run` 1 and then 0; nothing else in the state
  // differs between the two runs.
  for (uint32_t grow_run : {1u, 0u}) {
    set_modern_state(list, pass.bilinear ? *bilinear_lists_ : *modern_lists_, pass, grow_run);
    list.draw(kVerticesPerPolygon * count, kVerticesPerPolygon * first, 1, 0);
  }
  // The resolve needs the finished lists, so the writes to both buffers have to be complete and
  // visible before it starts.
  list.uavBarrier(modern_depth_.get());
  list.uavBarrier(fragments_.get());
  list.setViewport(framebuffer);
  set_modern_state(list, pass.bilinear ? *bilinear_resolve_ : *modern_resolve_, pass, 0);
  list.draw(3, 0, 1, 0);
}

// To be called after endPass, since a buffer copy can't be recorded inside a pass. The 16 bytes
// are the four counts that fold_pending_counters reads once the flag is set.
void VulkanRenderer::read_back_depth_counters(rhi::CommandList& list, const ModernPass& pass) {
  list.use(*modern_depth_, rhi::UseCopySource);
  list.copyBuffer(*depth_counters_readback_, 0, *modern_depth_, uint64_t(pass.width) * uint64_t(pass.height) * 4, 16);
  counters_pending_ = true;
}

void VulkanRenderer::draw_modern_chunks(rhi::CommandList& list, const Kex1Lists& lists, const Captured3DFrame& frame,
                                        const ScaleInfo& scale, rhi::Texture* colour_layer) {
  // The limits are the last column and row, inclusive, so a limit of 639 means 640 pixels.
  const ModernPass pass{scale, scale.x_limit + 1, scale.y_limit + 1, colour_layer, colour_layer != nullptr};
  ensure_modern_depth(pass.width, pass.height);
  std::vector<ModernPolygon> placed;
  for (const ModernPolygon& p : frame.polygons) {
    // Polygons without the placed flag are skipped. The others are copied, because the clip is
    // scaled in place and the frame is const.
    if ((p.seen & kSeenPlaced) == 0) continue;
    placed.push_back(p);
    scale_polygon_clip(placed.back(), scale);
  }
  // Stable, so that polygons with equal `order` keep the sequence they have in the frame.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const ModernPolygon& a, const ModernPolygon& b) { return a.order < b.order; });
  upload_modern_polygons(list, placed);
  const uint32_t chunks = uint32_t(lists.chunks.size());
  // Number of chunks drawn before the polygons. With five chunks and an insertion at 2, chunks 0
  // and 1 come first and 2 to 4 after; a negative insertion puts all five first, and one past the
  // end is cut to five.
  const uint32_t m = lists.insertion_chunk < 0 ? chunks : std::min(chunks, uint32_t(lists.insertion_chunk));
  const bool polygons = polygon_count_ > 0;
  if (polygons) ensure_fragments(uint64_t(pass.width) * uint64_t(pass.height));
  begin_modern_pass(list, pass);
  draw_kex1_chunks(list, 0, m, pass.width, pass.height, pass.colour_layer != nullptr);
  if (polygons) draw_polygon_lists(list, pass, 0, polygon_count_);
  draw_kex1_chunks(list, m, chunks - m, pass.width, pass.height, pass.colour_layer != nullptr);
  list.endPass();
  if (polygons) read_back_depth_counters(list, pass);
}

bool VulkanRenderer::draw_all_modern(rhi::CommandList& list, std::span<const uint8_t> vram, const ScaleInfo& scale,
                                     rhi::Texture* colour_layer) {
  const ModernPass pass{scale, scale.x_limit + 1, scale.y_limit + 1, colour_layer, colour_layer != nullptr};
  ensure_modern_depth(pass.width, pass.height);
  modern_list_ = modern_kex1_polygons(vram, modern_polygons_, kKex1CommandLimit);
  // Splits the list at its first polygon that isn't flat. With ten polygons and that one at index
  // 4, four are drawn directly and the other six go through the lists, including any flat ones
  // among them, which keeps the sequence intact.
  const auto first_3d = std::find_if(modern_list_.begin(), modern_list_.end(),
                                     [](const ModernPolygon& p) { return (p.seen & kSeenFlat) == 0; });
  const uint32_t d = uint32_t(first_3d - modern_list_.begin()), n = uint32_t(modern_list_.size());
  for (ModernPolygon& p : modern_list_) scale_polygon_clip(p, scale);
  polygon_count_ = n;
  // Nothing to draw: returns before any pass is begun, so the caller learns that the targets were
  // left untouched by this call.
  if (n == 0) return false;
  upload_modern_polygons(list, modern_list_);
  if (d < n) ensure_fragments(uint64_t(pass.width) * uint64_t(pass.height));
  begin_modern_pass(list, pass);
  list.setViewport({0, 0, float(scale.output_width), float(scale.output_height), 0, 1});
  if (d > 0) {
    // Leading flat polygons go straight to the target in list order. A picture made only of them
    // needs no fragment buffer and reads no counters back.
    set_modern_state(list, pass.bilinear ? *bilinear_flat_ : *modern_flat_, pass, 0);
    list.draw(kVerticesPerPolygon * d, 0, 1, 0);
  }
  if (d < n) draw_polygon_lists(list, pass, d, n - d);
  list.endPass();
  if (d < n) read_back_depth_counters(list, pass);
  return true;
}

// Runs the sliver scan over the given depths and waits for the result. Device errors, including
// the scan being off, come back as false with the text in `error`, and the outputs are then not to
// be relied on.
bool VulkanRenderer::scan_for_tests(const std::vector<float>& depth, int32_t width, int32_t height, uint32_t kx,
                                    uint32_t ky, std::vector<uint16_t>& words, uint32_t (&counts)[2],
                                    std::string& error) {
  try {
    if (!scan_) rhi::throwRule("scan_for_tests: the sliver scan is off");
    prologue();
    const uint64_t bytes = depth.size() * 4;
    // Same shape as the modern depth buffer: the depth words followed by 16 bytes for counters,
    // which is why `bytes` also serves as the counters' offset below.
    auto buffer = device_->createBuffer({bytes + 16, rhi::Memory::MemoryDevice,
                                         rhi::UseStorage | rhi::UseCopyDest | rhi::UseCopySource, 0,
                                         rhi::UseCopyDest, "sliver scan depth"},
                                        nullptr, 0);
    auto upload = device_->createBuffer({bytes, rhi::Memory::MemoryUpload, rhi::UseCopySource, 0, 0, "sliver scan upload"},
                                        nullptr, 0);
    std::memcpy(upload->mapped(), depth.data(), bytes);
    rhi::TextureDesc desc = layer_desc(rhi::Format::R16Uint, width, height, "sliver scan target");
    desc.uses |= rhi::UseCopySource;
    auto target = device_->createTexture(desc);
    const rhi::CopyLayout layout = device_->copyLayout(rhi::Format::R16Uint, uint32_t(width), uint32_t(height), 0);
    auto readback = device_->createBuffer({layout.offset + layout.totalBytes, rhi::Memory::MemoryReadback,
                                           rhi::UseCopyDest, 0, 0, "sliver scan target readback"},
                                          nullptr, 0);
    rhi::CommandList& list = device_->beginCommandList();
    list.use(*buffer, rhi::UseCopyDest);
    list.copyBuffer(*buffer, 0, *upload, 0, bytes);
    list.use(*buffer, rhi::UseStorage);
    const float zero[4] = {};
    list.use(*target, rhi::UseRenderTarget, -1);
    list.clearColor(*target, zero);
    const uint32_t constants[6] = {uint32_t(width), kx, ky, uint32_t(bytes), uint32_t(width), uint32_t(height)};
    rhi::Attachment colours[4] = {};
    colours[0].texture = target.get();
    list.beginPass(colours, {});
    list.setScissor({0, 0, width, height});
    // A viewport of one pixel keeps the reset draw from running its pixel shader across the whole
    // target.
    list.setViewport({0, 0, 1, 1, 0, 1});
    list.setPipeline(*scan_reset_);
    list.setConstants(0, constants, 6, 0);
    list.setBuffer(0, buffer.get(), 0, true);
    list.draw(3, 0, 1, 0);
    // The reset must have landed before the scan uses the same buffer.
    list.uavBarrier(buffer.get());
    list.setViewport({0, 0, float(width), float(height), 0, 1});
    list.setPipeline(*scan_);
    list.setConstants(0, constants, 6, 0);
    list.setBuffer(0, buffer.get(), 0, true);
    list.draw(3, 0, 1, 0);
    list.endPass();
    list.use(*buffer, rhi::UseCopySource);
    list.copyBuffer(*scan_readback_, 0, *buffer, bytes, 8);
    list.use(*target, rhi::UseCopySource, -1);
    list.copyTextureToBuffer(*readback, layout, *target, 0);
    last_fence_ = device_->submit(list);
    // The mapped readback memory holds the results only once the GPU has finished, so nothing may
    // be read from it before this wait.
    device_->wait(last_fence_);
    std::memcpy(counts, scan_readback_->mapped(), 8);
    words.resize(size_t(width) * size_t(height));
    const auto* rows = static_cast<const uint8_t*>(readback->mapped()) + layout.offset;
    // Rows are copied singly because the device may pad them: at width 100 a row holds 200 bytes,
    // but with a pitch of 256 row 2 starts at byte 512, while `words` stays tightly packed.
    for (int32_t y = 0; y < height; ++y) std::memcpy(&words[size_t(y) * size_t(width)], rows + y * layout.rowPitch, size_t(width) * 2);
    device_->retire(std::move(buffer), device_->signal());
    device_->retire(std::move(upload), device_->signal());
    device_->retire(std::move(target), device_->signal());
    device_->retire(std::move(readback), device_->signal());
    return true;
  } catch (const rhi::Error& e) {
    error = e.what();
    return false;
  }
}

}  // namespace kelvarn::gfx

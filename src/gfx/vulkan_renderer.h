#pragma once
// The renderer on the rendering interface's Vulkan back end: the device, the pipelines, the fixed GPU
// resources and the descriptor set "renderer", the console-exact KEX2 picture, the KEX1 layer drawn
// from its command table, the scaled picture with its scaled KEX1 layer, the box test and the CRT pass off
// screen, and presentation to a window with its swap chain, the beam redraw, GPU time and the settings
// overlay. A captured 3D frame widens the scaled picture by its side columns; its modern polygons are not
// drawn yet: a frame with them is refused with "<operation>: ... not built yet".
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gfx/display_target.h"
#include "gfx/kex1_lists.h"
#include "gfx/kex2_variants.h"
#include "gfx/renderer.h"
#include "gfx/renderer_setup.h"
#include "gfx/scale_info.h"
#include "rhi/rhi_device.h"
#include "rhi/rhi_error.h"
#include "rhi/rhi_swapchain.h"

namespace kelvarn::gfx {

// One row of the pipeline table: back faces culled, no blending unless given, a second target when given.
std::shared_ptr<tovrel::rhi::Pipeline> screen_pipeline(tovrel::rhi::Device& device, const tovrel::rhi::Layout& layout,
                                                       const char* vs, const char* ps, tovrel::rhi::Format target,
                                                       const tovrel::rhi::ColorBlend& blend = {},
                                                       tovrel::rhi::Format second = tovrel::rhi::Format::None,
                                                       const uint32_t* specialization = nullptr,
                                                       uint32_t specialization_count = 0);

// Whether a window area is at least 1 x 1; else false with "<operation>: the window size WxH is not valid".
bool valid_window_area(const char* operation, const WindowArea& area, std::string& error);

// The words of the CRT pass's `Crt` record.
inline constexpr uint32_t kCrtWords = 17;

class VulkanRenderer final : public Renderer {
 public:
  VulkanRenderer();
  ~VulkanRenderer() override;
  VulkanRenderer(const VulkanRenderer&) = delete;
  VulkanRenderer& operator=(const VulkanRenderer&) = delete;

  // hardware_only: never the software adapter, even when there is no other.
  bool init_renderer(bool warp, std::string& error, bool hardware_only = false);

  bool read_picture(const OrvanePicture& picture, RgbPicture& out, std::string& error) override;
  bool draw_kex1_frame(const Kex1Frame& frame, std::vector<uint8_t>& out, std::string& error,
                       int32_t* primitives) override;
  bool present_picture(void* window, const OrvanePicture& picture, const WindowArea& area,
                       std::string& error) override;
  bool read_scaled_picture(const OrvanePicture& picture, const Kex1Frame* kex1, uint64_t kex1_key, int32_t width,
                           int32_t height, RgbPicture& out, std::string& error,
                           const Captured3DFrame* frame3d) override;
  bool present_scaled_picture(void* window, const OrvanePicture& picture, const Kex1Frame* kex1, uint64_t kex1_key,
                              int32_t scale, const WindowArea& area, std::string& error,
                              const Captured3DFrame* frame3d) override;
  double gpu_time() override { return gpu_time_; }
  SliverCounters counters() override { return sliver_; }
  void reset_counters() override { sliver_ = {}; }
  void set_widescreen(bool on) override;
  void set_modern_polygons(const std::vector<ModernPolygon>& polygons) override;
  int32_t set_depth_mode(int32_t mode) override;
  void set_texture_filter(int32_t filter, int32_t anisotropy) override;
  DepthStats depth_stats() override { return depth_; }
  void set_display(const DisplayParams& params) override { display_ = params; }
  void set_present_deferred(bool deferred) override { present_deferred_ = deferred; }
  bool present_pending(std::string& error) override;
  bool wait_frame(uint64_t& time, bool& waited) override;
  void set_beam_timing(const BeamTiming& timing) override { beam_ = timing; }
  bool redraw_beam(const BeamTiming& timing, std::string& error) override;
  int32_t output_hdr_state() override;
  bool read_crt_picture(const RgbPicture& current, const RgbPicture* previous, int32_t native_width,
                        int32_t native_height, int32_t out_width, int32_t out_height, const ViewRect& view,
                        const DisplayParams& params, const BeamTiming& timing, RgbPicture& out,
                        std::string& error) override;
  bool box_test(const RgbPicture& in, int32_t out_width, int32_t out_height, const ViewRect& view, RgbPicture& out,
                std::string& error) override;
  bool draw_settings_menu(void* window, const WindowArea& area, const MenuPicture& menu, std::string& error,
                          RgbPicture* out) override;

  // Records the uploads and the composing pass of one picture on the list; returns its width and height.
  std::pair<int32_t, int32_t> draw_orvane_picture(tovrel::rhi::CommandList& list, const OrvanePicture& picture);
  // Records the whole scaled picture into "scaled KEX2 display": the scaled KEX1 layer of `kex1` (when given
  // with its video RAM, a 512 KB image) under the KEX2 planes composed at the output size; with a captured
  // frame (validated by `captured_frame_error`) the picture is widened by its extra columns on both sides.
  void draw_scaled_picture(tovrel::rhi::CommandList& list, const OrvanePicture& picture, const Kex1Frame* kex1,
                           uint64_t kex1_key, int32_t output_width, int32_t output_height,
                           const Captured3DFrame* frame3d = nullptr);
  // Redraws the scaled KEX1 layer, or keeps it when the key, the scale and the capture's identity are those
  // it was drawn for; false (nothing drawn) without a KEX1 frame or its video RAM. A capture is walked by the
  // widescreen walk, which fills its renderer fields (on a kept layer its HUD grid is the last walk's).
  bool draw_scaled_kex1(tovrel::rhi::CommandList& list, const Kex1Frame* kex1, uint64_t key, const ScaleInfo& scale,
                        Captured3DFrame* frame3d = nullptr);
  // Chunks first to first + count of the uploaded lists on the open pass into a target of width x height;
  // with the colour layer the pass has it as its second target.
  void draw_kex1_chunks(tovrel::rhi::CommandList& list, uint32_t first, uint32_t count, int32_t width,
                        int32_t height, bool colour_layer = false);

  // For the tests: the device, the switches read at construction and the KEX2 display's identity.
  tovrel::rhi::Device& device() { return *device_; }
  const RendererSwitches& switches() const { return switches_; }
  const tovrel::rhi::Texture* kex2_display() const { return kex2_display_.texture.get(); }
  size_t kex2_pipelines_made() const { return kex2_variants_.made(); }
  // For the tests: the window's swap chain (null before the first present) and how many were made.
  tovrel::rhi::Swapchain* swapchain() { return swapchain_.get(); }
  int32_t swapchains_made() const { return swapchains_made_; }
  // For the tests: whether the last scaled present faded the picture before it out (the beam's previous picture).
  bool had_previous_picture() const { return has_previous_; }
  tovrel::rhi::Texture* scaled_kex1_framebuffer() const { return scaled_kex1_framebuffer_.get(); }
  // For the tests: the KEX1 colour layer (null until a filtered layer needed it) and whether the last layer
  // drawn had it.
  tovrel::rhi::Texture* kex1_colour_layer() const { return colour_layer_.get(); }
  bool colour_layer_on() const { return colour_layer_on_; }
  std::pair<int32_t, int32_t> scaled_display_size() const { return {scaled_display_.width, scaled_display_.height}; }

 private:
  void prologue();
  // The field's KEX2 memories and both RBG0 line tables, uploaded and copied to the GPU.
  void upload_kex2(tovrel::rhi::CommandList& list, const OrvanePicture& picture);
  // "kex2 ps" as a pipeline specialised for a field's set-up.
  std::shared_ptr<tovrel::rhi::Pipeline> make_kex2(const Kex2SetUp& set_up);
  // A full-screen pass of a KEX2 pipeline into the whole of `target`, with its constants and the KEX2 buffers.
  // A wide pass also binds the HUD grid to t5.
  void draw_kex2_pass(tovrel::rhi::CommandList& list, DisplayTarget& target, tovrel::rhi::Pipeline& pipeline,
                      const uint32_t* constants, uint32_t count, tovrel::rhi::Buffer* hud_grid = nullptr);
  void upload_copy(tovrel::rhi::CommandList& list, tovrel::rhi::Buffer& destination, tovrel::rhi::Buffer& upload,
                   uint64_t bytes);
  // The KEX1 video RAM and the walk's three lists, grown into their pairs and copied to the GPU.
  void upload_kex1(tovrel::rhi::CommandList& list, const Kex1Lists& lists, std::span<const uint8_t> vram);
  // Binds the KEX1 video RAM and the lists to t0 to t3 and draws chunks first to first + count with the
  // pipeline set.
  void draw_chunks(tovrel::rhi::CommandList& list, uint32_t first, uint32_t count);
  // All the uploaded chunks of `lists` into `target` (width x height, cleared to the erase colour, used as a
  // render target) by the marking and resolve passes, native or scaled.
  void draw_marked_chunks(tovrel::rhi::CommandList& list, tovrel::rhi::Texture& target, int32_t width,
                          int32_t height, const Kex1Lists& lists, bool scaled);
  void make_fixed_resources();
  // Records `draw` on a new command list after the prologue, copies `target` (which `draw` makes) to its
  // read-back, submits, waits and gives its RGB bytes; a GPU error is returned in `error`.
  template <class Draw>
  bool draw_and_read(DisplayTarget& target, RgbPicture& out, std::string& error, Draw draw) {
    try {
      prologue();
      tovrel::rhi::CommandList& list = device_->beginCommandList();
      draw(list);
      list.use(*target.texture, tovrel::rhi::UseCopySource, -1);
      list.copyTextureToBuffer(*target.readback, target.layout, *target.texture, 0);
      last_fence_ = device_->submit(list);
      device_->wait(last_fence_);
      read_back_rgb(target, out);
      return true;
    } catch (const tovrel::rhi::Error& e) {
      error = e.what();
      return false;
    }
  }
  // Uploads a caller's RGB picture into `source` (made or remade at its size as descriptor entry `entry`).
  void upload_source_picture(tovrel::rhi::CommandList& list, SourcePicture& source, const RgbPicture& picture,
                             uint32_t entry, const char* name, const char* upload_name);
  // The box pass of descriptor entry `entry` into the window rectangle, on the open pass.
  void draw_box(tovrel::rhi::CommandList& list, uint32_t entry, const ViewRect& view);
  // The crt pass's pipelines: the light pass over the pictures, the beam's rows and the pixel pass.
  void make_crt_pipelines();
  // Whether the light pass's textures hold both pictures' rows: texel rows or native lines.
  static bool crt_fits(int32_t height, int32_t native_height);
  // Makes one of the crt pass's textures when missing or of another size.
  void ensure_crt_texture(std::shared_ptr<tovrel::rhi::Texture>& texture, tovrel::rhi::Format format, int32_t width,
                          int32_t height, const char* name);
  // The crt pass's compute work, outside a pass: the light pass of descriptor entries `current` and `previous`
  // (pictures of width x height texels) for the window rectangle `view` of an out_width x out_height target, and
  // with the beam on its rows' refreshes with `params` and `timing`; then `draw_crt` draws from its textures into
  // that rectangle, on the open pass.
  void prepare_crt(tovrel::rhi::CommandList& list, uint32_t current, uint32_t previous, int32_t width,
                   int32_t height, const ViewRect& view, int32_t out_width, int32_t out_height,
                   int32_t native_width, int32_t native_height, const DisplayParams& params,
                   const BeamTiming& timing);
  // The `Crt` record of the display settings and beam timing, for draw_crt.
  void set_crt_record(const ViewRect& view, int32_t native_width, int32_t native_height,
                      const DisplayParams& params, const BeamTiming& timing);
  void draw_crt(tovrel::rhi::CommandList& list);
  // Makes `source`'s texture and upload buffer when missing or of another size, as descriptor entry `entry`.
  void ensure_source_picture(SourcePicture& source, int32_t width, int32_t height, uint32_t entry, const char* name,
                             const char* upload_name);

  // The swap chain of `window` at width x height (at least 1 x 1): kept, resized when only the size changed, else
  // made anew.
  void swapchain_for(void* window, int32_t width, int32_t height);
  // The frame-latency wait before a present, skipped once after `wait_frame`.
  void wait_for_frame();
  // The prologue, the swap chain for the window at the area's size and the frame-latency wait.
  void begin_window_frame(void* window, const WindowArea& area);
  // A pass on the whole of `target` cleared to black (alpha 1).
  void begin_black_pass(tovrel::rhi::CommandList& list, tovrel::rhi::Texture& target, int32_t width, int32_t height);
  // The same on the back buffer; `end_on_back_buffer` ends it and readies the buffer for present.
  void begin_on_back_buffer(tovrel::rhi::CommandList& list);
  void end_on_back_buffer(tovrel::rhi::CommandList& list);
  // Presents now (mode 0 waits for the vertical blank, 1 does not) or leaves the frame pending when deferred.
  void present_or_defer(tovrel::rhi::PresentMode mode);
  bool beam_on() const { return display_.display == 1 && display_.refreshes_per_field > 0; }
  // The GPU time of the last scaled present from its timestamps, once they are done.
  void read_gpu_time();
  // The last scaled picture, with the previous one when there is one, through the crt pass's compute work with
  // `params` and `timing` for the remembered rectangle (outside a pass), then shown there (on the open pass).
  void prepare_last_crt(tovrel::rhi::CommandList& list, const DisplayParams& params, const BeamTiming& timing);
  void draw_last_crt(tovrel::rhi::CommandList& list);
  // The nearest blit of descriptor entry `entry` into the viewport `view`, on the open pass.
  void draw_blit(tovrel::rhi::CommandList& list, uint32_t entry, const ViewRect& view);
  // The last picture drawn into `target` (width x height) with the settings menu over it when `menu` has pixels.
  void draw_with_overlay(tovrel::rhi::CommandList& list, tovrel::rhi::Texture& target, int32_t width, int32_t height,
                         const MenuPicture& menu);
  void upload_menu(tovrel::rhi::CommandList& list, const MenuPicture& menu);

  std::unique_ptr<tovrel::rhi::Device> device_;
  std::shared_ptr<tovrel::rhi::Pipeline> box_, crt_, crt_light_, crt_lines_, crt_beam_, kex2x_, kex1_;
  std::shared_ptr<tovrel::rhi::Pipeline> blit_, blit_linear_, overlay_;
  Kex2Variants kex2_variants_;
  SourcePicture menu_;
  DisplayTarget menu_shot_;
  DisplayParams display_;
  ViewRect last_view_;
  int32_t native_height_ = 224, native_width_ = 320;
  bool has_previous_ = false;
  bool scaled_presented_ = false;  // the rectangle and native size above are a scaled present's
  bool present_deferred_ = false, present_pending_ = false, frame_waited_ = false;
  bool has_picture_ = false, last_scaled_ = false;
  double last_aspect_ = 0;
  BeamTiming beam_;
  std::shared_ptr<tovrel::rhi::Texture> previous_display_;
  int32_t previous_width_ = 0, previous_height_ = 0;
  int64_t kex1_cache_key_ = -1;
  int32_t texture_filter_ = 0;
  int32_t anisotropy_ = 8;
  RendererSwitches switches_;
  bool rov_available_ = false;
  bool fallback_active_ = false;
  DepthStats depth_;
  bool widescreen_ = false;
  std::vector<ModernPolygon> modern_polygons_;
  SliverCounters sliver_;
  std::shared_ptr<tovrel::rhi::TimestampSet> timestamps_;
  bool timestamps_pending_ = false;
  double gpu_time_ = -1.0;
  std::shared_ptr<tovrel::rhi::Buffer> depth_counters_readback_;
  std::shared_ptr<tovrel::rhi::Buffer> kex2_vram_, kex2_cram_, kex2_regs_, rot_lines_, hud_grid_;
  std::shared_ptr<tovrel::rhi::Buffer> hud_grid_upload_, kex2_vram_upload_, kex2_cram_upload_, kex2_regs_upload_,
      rot_lines_upload_;
  std::shared_ptr<tovrel::rhi::Texture> sprite_layer_;
  tovrel::rhi::CopyLayout sprite_layout_;
  std::shared_ptr<tovrel::rhi::Buffer> sprite_upload_;
  std::shared_ptr<tovrel::rhi::DescriptorSet> descriptors_;
  DisplayTarget kex2_display_;
  DisplayTarget scaled_display_;
  SourcePicture box_picture_;
  DisplayTarget box_target_;
  SourcePicture crt_current_, crt_previous_;
  DisplayTarget crt_target_;
  // The light pass's textures (crt.hlsli, crt_light.hlsl), both pictures in each, and the beam's table of each
  // output row's refreshes (crt_beam.hlsl).
  std::shared_ptr<tovrel::rhi::Texture> crt_native_light_, crt_texels_, crt_line_colours_, crt_glow_rows_,
      crt_beam_terms_;
  // The `Crt` record of the last prepare_crt, which draw_crt draws with.
  std::array<uint32_t, kCrtWords> crt_record_{};
  std::shared_ptr<tovrel::rhi::Buffer> kex1_vram_, kex1_vram_upload_;
  std::shared_ptr<tovrel::rhi::Texture> kex1_framebuffer_;
  tovrel::rhi::CopyLayout kex1_framebuffer_layout_;
  std::shared_ptr<tovrel::rhi::Buffer> kex1_framebuffer_readback_;
  BufferPair kex1_prims_, kex1_lines_, kex1_chunks_;
  // The marking and resolve passes, native and scaled, their marks (all 0 between pictures) for a target of
  // one size, made zero from the upload buffer beside them, and the resolve's tiles.
  struct Kex1Marks {
    std::shared_ptr<tovrel::rhi::Buffer> marks, zeros;
    int32_t width = 0, height = 0;
  };
  std::shared_ptr<tovrel::rhi::Pipeline> kex1_mark_, kex1x_mark_, kex1x_resolve_;
  Kex1Marks native_marks_, scaled_marks_;
  std::vector<uint32_t> tiles_;  // the resolve's tiles, kept for their room
  BufferPair kex1_tiles_;
  std::unique_ptr<tovrel::rhi::Swapchain> swapchain_;
  void* swapchain_window_ = nullptr;
  int32_t swapchains_made_ = 0;
  uint64_t last_fence_ = 0;
  // The scaled KEX1 layer, entry 2, and the scale its cached drawing was made for.
  std::shared_ptr<tovrel::rhi::Pipeline> kex1x_;
  std::shared_ptr<tovrel::rhi::Texture> scaled_kex1_framebuffer_;
  int32_t scaled_kex1_width_ = 0, scaled_kex1_height_ = 0;
  ScaleInfo kex1_cache_scale_;

  // Modern polygon drawing (modern_drawing.cpp).
 public:
  // A captured frame's placed polygons drawn at the lists' insertion chunk, between the chunks before and
  // after it, on the scaled KEX1 framebuffer (and the colour layer when given, with the bilinear shaders).
  void draw_modern_chunks(tovrel::rhi::CommandList& list, const Kex1Lists& lists, const Captured3DFrame& frame,
                          const ScaleInfo& scale, tovrel::rhi::Texture* colour_layer);
  // Every command of the table as a modern polygon, the stored ones in place of their commands; false (nothing
  // recorded) when the table draws nothing.
  bool draw_all_modern(tovrel::rhi::CommandList& list, std::span<const uint8_t> vram, const ScaleInfo& scale,
                       tovrel::rhi::Texture* colour_layer);
  // For the tests: the last all-modern polygon list, the fragment capacity and the sliver scan pipelines.
  const std::vector<ModernPolygon>& modern_list() const { return modern_list_; }
  uint64_t fragment_capacity() const { return fragment_capacity_; }
  int32_t anisotropy() const { return anisotropy_; }
  uint64_t wanted_capacity() const { return wanted_capacity_; }
  bool has_fragment_buffer() const { return fragments_ != nullptr; }
  bool has_scan_pipelines() const { return scan_ != nullptr; }
  // For the tests: the sliver scan alone over a depth buffer of width x height floats, into an R16 target of
  // that size cleared to 0: its words and its two counts.
  bool scan_for_tests(const std::vector<float>& depth, int32_t width, int32_t height, uint32_t kx, uint32_t ky,
                      std::vector<uint16_t>& words, uint32_t (&counts)[2], std::string& error);

 private:
  struct ModernPass {
    ScaleInfo scale;
    int32_t width, height;  // the scaled frame buffer
    tovrel::rhi::Texture* colour_layer;
    bool bilinear;
  };
  void make_modern_pipelines();
  void make_scan_pipelines(const char* sliver_scan);
  void fold_pending_counters();
  void ensure_modern_depth(int32_t width, int32_t height);
  // The fragment buffer for a picture of `pixels`, at least three fragments a pixel or the capacity an
  // overflow asked for, within one binding's reach.
  void ensure_fragments(uint64_t pixels);
  // "KEX1 colour layer" (entry 5) at the scaled frame buffer's size, cleared to 0 for drawing: the one maker of
  // the layer, for the all-modern screens and a capture's chunks and polygons alike.
  tovrel::rhi::Texture* modern_colour_layer(tovrel::rhi::CommandList& list, int32_t width, int32_t height);
  void upload_modern_polygons(tovrel::rhi::CommandList& list, const std::vector<ModernPolygon>& polygons);
  void set_modern_state(tovrel::rhi::CommandList& list, tovrel::rhi::Pipeline& pipeline, const ModernPass& pass,
                        uint32_t grow_run);
  void begin_modern_pass(tovrel::rhi::CommandList& list, const ModernPass& pass);
  // The fallback's list drawing of polygons first to first + count on the open pass.
  void draw_polygon_lists(tovrel::rhi::CommandList& list, const ModernPass& pass, uint32_t first, uint32_t count);
  void read_back_depth_counters(tovrel::rhi::CommandList& list, const ModernPass& pass);

  std::shared_ptr<tovrel::rhi::Pipeline> modern_flat_, modern_lists_, modern_lists_clear_, modern_resolve_;
  std::shared_ptr<tovrel::rhi::Pipeline> bilinear_flat_, bilinear_lists_, bilinear_lists_clear_, bilinear_resolve_;
  BufferPair modern_polygons_pair_;
  uint32_t polygon_count_ = 0;
  std::shared_ptr<tovrel::rhi::Buffer> modern_depth_;
  uint64_t modern_depth_bytes_ = 0;
  std::shared_ptr<tovrel::rhi::Buffer> fragments_;
  uint64_t fragment_capacity_ = 0, wanted_capacity_ = 0;
  bool counters_pending_ = false;
  bool rov_message_shown_ = false;
  float depth_tolerance_ = 2.0f;
  std::vector<ModernPolygon> modern_list_;
  std::shared_ptr<tovrel::rhi::Pipeline> scan_, scan_reset_;
  std::shared_ptr<tovrel::rhi::Buffer> scan_readback_;
  bool scan_pending_ = false;

  // The widened picture of a captured frame and the KEX1 colour layer (wide_picture.cpp).
  // Whether the layer was drawn for a capture, and which: a kept layer needs the same one.
  struct CaptureIdentity {
    bool had = false;
    int64_t serial = 0;
    int32_t hud = 0, width = 0;
  };
  static CaptureIdentity capture_identity(const Captured3DFrame* frame);
  static bool same_capture(const CaptureIdentity& now, const CaptureIdentity& before);
  // The pipelines kex2w, kex2xc and kex2wc, which follow kex2x in the table, and kex1xc (layout "kex1x").
  void make_wide_kex2_pipelines();
  void make_kex1xc_pipeline(const tovrel::rhi::Layout& kex1x_layout);
  // Makes a layer texture (sampled, render target; descriptor entry `entry`) when missing or not of width x
  // height, retiring the old one to work in flight.
  void ensure_layer_texture(std::shared_ptr<tovrel::rhi::Texture>& texture, int32_t& made_width, int32_t& made_height,
                            tovrel::rhi::Format format, int32_t width, int32_t height, const char* name,
                            uint32_t entry);
  // Fills "widescreen HUD grid" from the frame's grid (0xFF bytes unless it has every cell).
  void upload_hud_grid(tovrel::rhi::CommandList& list, const Captured3DFrame& frame);
  std::shared_ptr<tovrel::rhi::Pipeline> kex2w_, kex2xc_, kex2wc_, kex1xc_;
  std::shared_ptr<tovrel::rhi::Texture> colour_layer_;
  int32_t colour_layer_width_ = 0, colour_layer_height_ = 0;
  bool colour_layer_on_ = false, plane_filter_on_ = false;
  CaptureIdentity capture_identity_;
  std::vector<int32_t> walked_hud_grid_;  // the last widescreen walk's grid, for a kept layer
};

// Why a captured frame cannot be drawn ("<operation>: ..."), or empty: negative extra columns.
std::string captured_frame_error(const char* operation, const Captured3DFrame* frame);

}  // namespace kelvarn::gfx

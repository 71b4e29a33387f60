#pragma once
// The renderer on the rendering interface's Vulkan back end: the device, the pipelines, the fixed GPU
// resources and the descriptor set "renderer", the console-exact KEX2 picture, the KEX1 layer drawn
// from its command table, the scaled picture without a KEX1 layer, the box test and the CRT pass off screen. The
// scaled KEX1 layer and presentation are not built yet: they fail with "<operation>: not built yet", their setters store and
// their queries give the defaults.
#include <memory>
#include <string>
#include <vector>

#include "gfx/display_target.h"
#include "gfx/renderer.h"
#include "gfx/renderer_setup.h"
#include "rhi/rhi_device.h"
#include "rhi/rhi_error.h"

namespace kelvarn::gfx {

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
  int32_t output_hdr_state() override { return -1; }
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
  // Records the whole scaled picture into "scaled KEX2 display" (only without a KEX1 layer or a capture so far).
  void draw_scaled_picture(tovrel::rhi::CommandList& list, const OrvanePicture& picture, int32_t output_width,
                           int32_t output_height);

  // For the tests: the device, the switches read at construction and the KEX2 display's identity.
  tovrel::rhi::Device& device() { return *device_; }
  const RendererSwitches& switches() const { return switches_; }
  const tovrel::rhi::Texture* kex2_display() const { return kex2_display_.texture.get(); }

 private:
  void prologue();
  // The field's KEX2 memories and both RBG0 line tables, uploaded and copied to the GPU.
  void upload_kex2(tovrel::rhi::CommandList& list, const OrvanePicture& picture);
  // A full-screen pass of a KEX2 pipeline into the whole of `target`, with its constants and the KEX2 buffers.
  void draw_kex2_pass(tovrel::rhi::CommandList& list, DisplayTarget& target, tovrel::rhi::Pipeline& pipeline,
                      const uint32_t* constants, uint32_t count);
  void upload_copy(tovrel::rhi::CommandList& list, tovrel::rhi::Buffer& destination, tovrel::rhi::Buffer& upload,
                   uint64_t bytes);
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
  // The crt pass of descriptor entries `current` and `previous` into the window rectangle, on the open pass.
  void draw_crt(tovrel::rhi::CommandList& list, uint32_t current, uint32_t previous, const ViewRect& view,
                int32_t native_width, int32_t native_height, const DisplayParams& params, const BeamTiming& timing);

  std::unique_ptr<tovrel::rhi::Device> device_;
  std::shared_ptr<tovrel::rhi::Pipeline> box_, crt_, kex2x_, kex2_, kex1_;
  DisplayParams display_;
  bool present_deferred_ = false;
  BeamTiming beam_;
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
  std::shared_ptr<tovrel::rhi::Buffer> kex1_vram_, kex1_vram_upload_;
  std::shared_ptr<tovrel::rhi::Texture> kex1_framebuffer_;
  tovrel::rhi::CopyLayout kex1_framebuffer_layout_;
  std::shared_ptr<tovrel::rhi::Buffer> kex1_framebuffer_readback_;
  BufferPair kex1_prims_, kex1_lines_, kex1_chunks_;
  uint64_t last_fence_ = 0;
};

}  // namespace kelvarn::gfx

#pragma once
// The one interface through which play and the front-end commands turn console state into
// pictures: the console-exact picture from raw KEX2 and KEX1 memory, the scaled (HD) picture with
// the optional modern 3D polygons, the CRT version of either, the settings-menu overlay,
// off-screen read-back and presentation to a window. Every fallible operation reports a GPU error
// by returning false with its text in the error string; the renderer stays usable.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gfx/captured_frame.h"
#include "gfx/modern_polygon.h"

namespace kelvarn::gfx {

// One console picture; every pointer is read-only and owned by the caller.
struct OrvanePicture {
  const uint8_t* kex2_regs = nullptr;       // KEX2 register block, big-endian
  const uint8_t* kex2_vram = nullptr;       // 512 KB KEX2 video RAM image
  const uint8_t* kex2_cram = nullptr;       // 4 KB KEX2 colour RAM image
  const uint16_t* kex1_picture = nullptr;   // 512 x 256 host-order words, or null when none was drawn
};

// The input of every KEX1 drawing.
struct Kex1Frame {
  std::span<const uint8_t> vram;  // 512 KB KEX1 video RAM image, command table at offset 0
  uint16_t erase_colour = 0;      // erase/write colour
};

struct RgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, R G B
};

// A window's client area and the wanted aspect (0 or less: fill).
struct WindowArea {
  int32_t width = 0;
  int32_t height = 0;
  double aspect = 0;
  bool operator==(const WindowArea&) const = default;
};

struct ViewRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ViewRect&) const = default;
};

struct DisplayParams {
  int32_t display = 0;              // 0 sharp (the HD version), 1 CRT
  int32_t crt_mask = 1;             // 0 none, 1 aperture, 2 slot, 3 shadow
  float strength = 0.7f;            // crt_strength / 100
  float refreshes_per_field = 0;    // display refreshes a field with the beam; 0 = beam off
  float beam_decay = 0.3f;
  float beam_brightness = 1.0f;     // crt_beam_brightness / 100
  bool operator==(const DisplayParams&) const = default;
};

// The beam position of the coming display refresh.
struct BeamTiming {
  float phase = 0;      // refresh clock position of this present, from the field's first refresh
  float span = 1;       // refreshes this present covers: 1 plus those missed before it
  bool restart = false; // the previous present missed exactly one refresh and the field goes on
  int32_t refreshes = 0;  // refreshes presented before this one
  bool operator==(const BeamTiming&) const = default;
};

struct DepthStats {
  int32_t mode = 0;  // 1 rov, 2 fallback
  uint64_t pictures = 0;
  uint64_t fragments = 0;
  uint64_t most_in_picture = 0;
  uint64_t most_in_pixel = 0;
  uint64_t slow_sorted_pixels = 0;
  uint64_t pictures_over_buffer = 0;
  uint64_t buffer_capacity = 0;
};

struct SliverCounters {
  uint64_t scans = 0;
  uint64_t first_sum = 0;
  uint64_t second_sum = 0;
  uint64_t nonzero_scans = 0;
  uint64_t largest_sum = 0;
  bool operator==(const SliverCounters&) const = default;
};

// The settings menu's picture drawn over the last picture.
struct MenuPicture {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* rgba = nullptr;
  float shade = 0;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual bool read_picture(const OrvanePicture& picture, RgbPicture& out, std::string& error) = 0;
  virtual bool draw_kex1_frame(const Kex1Frame& frame, std::vector<uint8_t>& out, std::string& error,
                               int32_t* primitives) = 0;
  virtual bool present_picture(void* window, const OrvanePicture& picture, const WindowArea& area,
                               std::string& error) = 0;
  virtual bool read_scaled_picture(const OrvanePicture& picture, const Kex1Frame* kex1, uint64_t kex1_key,
                                   int32_t width, int32_t height, RgbPicture& out, std::string& error,
                                   const Captured3DFrame* frame3d) = 0;
  // scale: 1 to 8, or -1 to fit the window.
  virtual bool present_scaled_picture(void* window, const OrvanePicture& picture, const Kex1Frame* kex1,
                                      uint64_t kex1_key, int32_t scale, const WindowArea& area,
                                      std::string& error, const Captured3DFrame* frame3d) = 0;
  // GPU milliseconds of the last scaled present, -1 when unknown.
  virtual double gpu_time() = 0;
  virtual SliverCounters counters() = 0;
  virtual void reset_counters() = 0;
  virtual void set_widescreen(bool on) = 0;
  virtual void set_modern_polygons(const std::vector<ModernPolygon>& polygons) = 0;
  // 0 auto, 1 rov, 2 fallback; returns the effective mode.
  virtual int32_t set_depth_mode(int32_t mode) = 0;
  // 0 nearest, 1 bilinear, 2 anisotropic.
  virtual void set_texture_filter(int32_t filter, int32_t anisotropy) = 0;
  virtual DepthStats depth_stats() = 0;
  virtual void set_display(const DisplayParams& params) = 0;
  virtual void set_present_deferred(bool deferred) = 0;
  // Presents what a present operation left pending; true when nothing was pending.
  virtual bool present_pending(std::string& error) = 0;
  // Waits up to 100 ms for the display to take a frame; time: the clock in ns after the wait.
  virtual bool wait_frame(uint64_t& time, bool& waited) = 0;
  virtual void set_beam_timing(const BeamTiming& timing) = 0;
  // Redraws the last scaled picture for another display refresh and presents it.
  virtual bool redraw_beam(const BeamTiming& timing, std::string& error) = 0;
  // 0 standard output, 1 HDR10, -1 unknown.
  virtual int32_t output_hdr_state() = 0;
  virtual bool read_crt_picture(const RgbPicture& current, const RgbPicture* previous, int32_t native_width,
                                int32_t native_height, int32_t out_width, int32_t out_height,
                                const ViewRect& view, const DisplayParams& params, const BeamTiming& timing,
                                RgbPicture& out, std::string& error) = 0;
  virtual bool box_test(const RgbPicture& in, int32_t out_width, int32_t out_height, const ViewRect& view,
                        RgbPicture& out, std::string& error) = 0;
  virtual bool draw_settings_menu(void* window, const WindowArea& area, const MenuPicture& menu,
                                  std::string& error, RgbPicture* out) = 0;
};

// Width and height of the console picture from the KEX2 TV mode register (byte 1 of the block).
std::pair<int32_t, int32_t> display_size(const uint8_t* kex2_regs);

// The renderer on the GPU (warp: the software adapter, no window needed), or null with the reason.
std::unique_ptr<Renderer> make_renderer(bool warp, std::string& error);
// The renderer on the first hardware GPU only, or null with the reason (also when the machine has none).
std::unique_ptr<Renderer> make_hardware_renderer(std::string& error);

// The largest rectangle of the area's aspect centred in it; the whole area when the aspect is 0 or less.
ViewRect fit_aspect(const WindowArea& area);

// The picture at the largest whole multiple that fits the area, centred; aspect-fitted when none fits.
ViewRect fit_integer_scale(int32_t area_width, int32_t area_height, int32_t picture_width, int32_t picture_height);

// Output size of the scaled picture: scale 1 to 8 (capped), -1 the window, anything else the picture's size;
// always between once and eight times the picture.
std::pair<int32_t, int32_t> scaled_picture_size(int32_t scale, int32_t picture_width, int32_t picture_height,
                                                const WindowArea& area);

// Writes the picture as a binary PPM file; false when it cannot be written whole or the picture's bytes do
// not match its sides.
bool write_ppm(const std::string& path, const RgbPicture& picture);

}  // namespace kelvarn::gfx

#pragma once
// The picture step of a run: the current field drawn off screen into picture files, as the
// console-exact picture, the scaled picture, the wide picture of the modern renderer or, with
// the CRT display, CRT pictures; with a wide aspect and the console-exact renderer it also checks
// that widening leaves the 4:3 centre of the picture as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/crt_frames.h"
#include "app/modern_hooks.h"
#include "app/picture_commands.h"
#include "app/picture_options.h"
#include "app/presenter.h"
#include "app/trace_output.h"
#include "gfx/modern_polys_counters.h"
#include "gfx/renderer.h"

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::app {

using RendererMaker = std::function<std::unique_ptr<gfx::Renderer>(bool hardware, std::string& error)>;

// What a run's pictures use beyond its options: the renderer it makes on the first picture and
// the modern renderer's operations.
struct PictureSeam {
  RendererMaker make_renderer = make_picture_renderer;
  ModernHooks hooks;
};

// The seam of a real run: the renderer on the GPU and the modern renderer's own functions.
PictureSeam run_picture_seam();

// The end report's sums of the pictures.
struct PictureSums {
  uint64_t polygons_drawn = 0;  // 3D polygons the wide pictures of the modern renderer drew
  uint64_t commands_between = 0;  // their 2D commands between 3D commands of one view
  uint64_t compared = 0;          // widescreen comparisons
  uint64_t equal = 0;             // of them with the 4:3 centre unchanged
  uint64_t masked_changed = 0;    // centre dots changed under cut polygons redrawn whole
};

class PictureStep {
 public:
  PictureStep(const PictureOptions& options, std::filesystem::path folder, PictureSeam seam);

  // Draws the Machine's current field into frame_F.ppm and what goes with it; a failure is
  // reported on standard error and the run goes on, a file not written counts as lost.
  void take(orv::Machine& m);

  gfx::Renderer* renderer() { return renderer_.get(); }
  const PictureSums& sums() const { return sums_; }
  const gfx::ModernPolysCounters& statistics() const { return statistics_; }
  const OutputLosses& losses() const { return losses_; }

 private:
  bool make_renderer(std::string& error);
  std::string path(const std::string& name, uint64_t field) const;
  void write(const std::string& file, const gfx::RgbPicture& picture);
  // A scaled picture; false with the reason, also when it would be wider or taller than a picture can be.
  bool scaled(const gfx::OrvanePicture& picture, const gfx::Kex1Frame* kex1, uint64_t key, int32_t width,
              int32_t height, gfx::RgbPicture& out, std::string& error, const gfx::Captured3DFrame* frame);
  // The size of a scaled picture of `columns` console dots by `lines` of a picture console_width wide.
  std::pair<int32_t, int32_t> scaled_size(int32_t columns, int32_t lines, int32_t console_width) const;
  // Pictures A (the field's), B (the HUD fixed at its 4:3 place) and N (4:3) of the widescreen check.
  bool compare_wide(uint64_t field, const gfx::OrvanePicture& picture, const gfx::Kex1Frame& kex1, uint64_t key,
                    int32_t w, int32_t h, int32_t columns, const gfx::Captured3DFrame& frame, gfx::RgbPicture& out,
                    std::string& error);

  PictureOptions options_;
  std::filesystem::path folder_;
  PictureSeam seam_;
  std::unique_ptr<gfx::Renderer> renderer_;
  Kex1PictureCache kex1_cache_;
  gfx::ModernPolysCounters statistics_;
  PictureSums sums_;
  std::vector<gfx::ModernPolygon> menu_polygons_;
  CrtFrames crt_;
  OutputLosses losses_;
};

}  // namespace kelvarn::app

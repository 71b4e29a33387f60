#pragma once
// The CRT pictures of run's captured fields: the beam's refreshes of each field on a fractional
// refresh clock, as a fast display would show them, and one CRT picture per refresh (one for the
// whole field without beam phases).
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/picture_options.h"
#include "gfx/renderer.h"

namespace kelvarn::app {

class OutputLosses;

// One beam refresh: where it falls from the field's start, how many refreshes it covers, its
// number since the beam started and whether it follows a single missed refresh of a locked beam.
struct BeamRefresh {
  double phase = 0;
  double span = 1;
  uint64_t sequence = 0;
  bool restart = false;
  bool operator==(const BeamRefresh&) const = default;
};

// The beam's clock across fields. A beam of a whole number of refreshes a field (2 or more) is
// locked: each field starts on a refresh.
class BeamClock {
 public:
  // Starts a field of `phases` refreshes; continued: the field before had CRT pictures too,
  // otherwise the beam starts again.
  void open_field(double phases, bool continued);
  // The field's next refresh, with every miss-th refresh missed (0: none); false when the field
  // has no more.
  bool next_refresh(int32_t miss, BeamRefresh& out);

 private:
  double per_field_ = 4;
  double start_ = 0;
  double next_ = 0;
  bool restart_ = true;
  bool locked_ = false;
  bool missed_ = false;
  int32_t missed_count_ = 0;
  uint64_t sequence_ = 0;
  uint64_t refreshes_ = 0;
};

class CrtFrames {
 public:
  CrtFrames(const PictureOptions& options, std::filesystem::path folder);

  // The CRT pictures of a field's picture, whose console dots are source_width wide by
  // source_height of a console picture console_width wide: frame_F_crt.ppm, or frame_F_sK.ppm for
  // each beam refresh K. A file not written is reported to the losses.
  void draw(gfx::Renderer& renderer, uint64_t field, const gfx::RgbPicture& picture, int32_t source_width,
            int32_t source_height, int32_t console_width, OutputLosses& losses);

 private:
  PictureOptions options_;
  std::filesystem::path folder_;
  gfx::RgbPicture previous_;
  int64_t last_field_ = -1;
  BeamClock beam_;
};

}  // namespace kelvarn::app

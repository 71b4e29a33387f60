#pragma once
// The picture options of `kelvarn run`: which fields become pictures and how they are drawn.
#include <cstdint>

namespace kelvarn::app {

struct PictureOptions {
  uint64_t shot_every = 0;  // a picture every field that is a multiple of it; 0 off
  uint64_t shot_from = 0;   // "--shot-range" A,B; shot_to 0: no range
  uint64_t shot_to = 0;
  int32_t resolution = 0;  // 0 the console's own size, 1 to 8 that many times it
  double aspect = 0;       // W/H of wide pictures; 0 none (4:3)
  int32_t hud = 0;         // 0 race, 1 fixed, 2 stretch
  int32_t renderer = 0;    // 0 orvane, 1 modern
  int32_t draw_distance = 1;   // 0 game, 1 full
  int32_t geometry = 1;        // 0 game, 1 float
  int32_t depth = 0;           // 0 auto, 1 rov, 2 fallback
  int32_t texture_filter = 0;  // 0 nearest, 1 bilinear, 2 anisotropic
  int32_t anisotropy = 8;
  bool hardware = false;  // "--hw": the hardware GPU, else the software adapter
  int32_t height = 0;     // output height of scaled pictures with an aspect; 0 scale times the console's
  int32_t display = 0;    // 0 sharp, 1 crt
  int32_t crt_mask = 1;   // 0 none, 1 aperture, 2 slot, 3 shadow
  int32_t crt_strength = 70;
  int32_t crt_output = 2160;  // CRT picture height, at least 64
  double crt_phases = 0;      // beam refreshes a field, 0 off, else 1 to 16
  int32_t crt_miss = 0;       // every n-th beam refresh is missed; 0 none
  int32_t crt_beam_brightness = 100;

  // Whether a field is one to draw by "--shot-every" or "--shot-range".
  bool shot_at(uint64_t field) const {
    return (shot_every != 0 && field % shot_every == 0) || (shot_to != 0 && shot_from <= field && field <= shot_to);
  }
};

}  // namespace kelvarn::app

#pragma once
// The report play prints when its presenter ends: how the fields reached the display with the
// CRT beam, the sliver scan of the 3D pictures and the GPU time of the scaled pictures.
#include <string>

#include "app/host_audio.h"
#include "gfx/renderer.h"

namespace kelvarn::app {

class Presenter;

// audio_now: the sound output's counters at exit, null when play ran silent.
std::string exit_report(const Presenter& presenter, const AudioCounters* audio_now,
                        const gfx::SliverCounters& sliver);

}  // namespace kelvarn::app

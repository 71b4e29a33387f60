#pragma once
// The two commands that draw console pictures from memory dumps, without a disc and without
// running the game: compose (the console-exact picture of dumped KEX2 state over an optional
// KEX1 layer, as a PPM file) and kex1 (a dumped KEX1 command table drawn into the raw frame
// buffer). Both make a renderer of their own, on the software adapter unless compose is asked
// for the hardware GPU.
#include <memory>
#include <string>
#include <vector>

#include "gfx/renderer.h"

namespace kelvarn::app {

// The renderer of the picture commands and of run's pictures: on the software adapter, or on the
// hardware GPU (none when there is only a software one).
std::unique_ptr<gfx::Renderer> make_picture_renderer(bool hardware, std::string& error);

// `kelvarn compose REGS KEX2 CRAM OUT.ppm [--no-offset] [--kex1 FILE] [--fb FILE 0|1] [--hw]`;
// words[0] is "compose". Exit code 0, 1 error, 2 usage.
int compose_command(const std::vector<std::string>& words);

// `kelvarn kex1 KEX1 OUT [--erase COLOUR]...`; words[0] is "kex1". Writes the 512 x 256 frame
// buffer as big-endian words and prints "kex1: N primitives". Exit code 0, 1 error, 2 usage.
int kex1_command(const std::vector<std::string>& words);

}  // namespace kelvarn::app

#pragma once
// The two-player menu's shared slides: the shared panel's head (NBG1 entries 9 and 8) and rows
// (from NBG1 entry 12) moved on player 1's panel words, the slide's direction given by player 1's
// confirm word.

#include <cstdint>

#include "game/port/page_06026000.h"

namespace kelvarn::game {

// 1 forward, anything else back.
bool shared_slide_forward();
int32_t shared_slide_step();
// The head stepped toward its limit with the panel step, the step repeats times or once.
void step_shared_head(LineStepper stepper, int32_t limit, bool repeated);
// The moving rows (`width` entries each, row k stepped panel step + k x per_row) toward the limit;
// true when the last of them arrived, else the count rule with the slide's cap of rows.
bool step_shared_rows(LineStepper stepper, uint32_t width, int32_t per_row, int32_t limit, uint32_t cap,
                      uint32_t slowing_from);

}  // namespace kelvarn::game

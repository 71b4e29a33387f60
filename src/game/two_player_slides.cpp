// two_player_slides.cpp: the steps the two-player menu's shared slides have in common.
#include "game/two_player_slides.h"

#include "game/menu_work.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

bool shared_slide_forward() { return orv::sext16(orv::Machine::instance().read16(MenuWork::kConfirm)) == 1; }

int32_t shared_slide_step() { return orv::sext16(orv::Machine::instance().read16(MenuWork::kPanelStep)); }

// The limit is passed on signed in the repeated form but as its unsigned bit pattern to a plain
// stepper call.
void step_shared_head(LineStepper stepper, int32_t limit, bool repeated) {
  if (repeated) step_panel_row_pairs(stepper, 9, shared_slide_step(), 0, limit, 1);
  else stepper(9, 2, uint32_t(shared_slide_step()), uint32_t(limit));
}

bool step_shared_rows(LineStepper stepper, uint32_t width, int32_t per_row, int32_t limit, uint32_t cap,
                      uint32_t slowing_from) {
  const uint32_t result = step_panel_rows_from(stepper, width, shared_slide_step(), per_row, limit);
  // Only the low byte of the result tells arrival, so it is masked before the test. The whole word
  // goes on to count_panel_rows, which therefore runs only while the last row is still moving.
  if (result & 0xFF) return true;
  count_panel_rows(result, cap, slowing_from);
  return false;
}

}  // namespace kelvarn::game

/*
 * Ends the frames of the unattended scenes and puts the rate switches back when a loop is left;
 * the wait goes by the caller's saved one_field, not the live one.
 */
#include "game/scene_loop.h"

#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/port/page_06005000.h"
#include "machine/machine.h"

namespace kelvarn::game {

void wait_scene_frame(bool one_field_at_entry) {
  orv::Machine& m = orv::Machine::instance();
  if (one_field_at_entry) {
    if (half_stepping()) m.sub = !m.sub;
    finish_blank_in_wait();
  } else {
    f_0600521c(38);
  }
}

void leave_scene_loop() {
  orv::Machine& m = orv::Machine::instance();
  m.one_field = false;
  m.sub = false;
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd);
}

}  // namespace kelvarn::game

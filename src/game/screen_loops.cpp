/*
 * Drives the front-end screens by calling, pass after pass, the guest routine whose address stands
 * in a work-RAM state word, with the screen's own steps in between. A state moves the screen on by
 * writing another address to that word, which the next pass picks up. Both loops end on one bit of
 * scene_flags and clear it on return.
 */
#include "game/screen_loops.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06017000.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kMasterGeometryReset = 0x06018634;
constexpr uint32_t kSlaveEmptyJob = 0x0601D5C0, kSlaveGeometryReset = 0x0601864A;
constexpr uint32_t kColourCycleStep = 0x0602EF68;
constexpr uint32_t kSoundFlush = 0x06017580;
constexpr uint32_t kFinishCommandTable = 0x0601B284;
constexpr uint8_t kMenuFrameWait = 46, kSelectFrameWait = 4;
constexpr uint16_t kSelectFrameWord = 0x0E04;

void run(ScreenStep step) {
  if (step) step();
}

bool scene_ended(orv::Machine& m) { return m.read8(kSceneFlags) & kSceneEnd; }
void end_scene(orv::Machine& m) { m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd); }
void clear_scene_end(orv::Machine& m) { m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd); }

}  // namespace

void wait_screen_frame(bool halved, uint8_t selector) {
  orv::Machine& m = orv::Machine::instance();
  if (halved) {
    // sub flips once a frame, so passes alternate between its two values; full_step or whole_step
    // holds it where it is.
    if (m.one_field && !m.full_step && !m.whole_step) m.sub = !m.sub;
    while (m.read8(kFrameWait) != 0) orv::vblank_in(m);
  } else {
    f_0600521c(selector);
  }
}

void run_menu_loop(const MenuLoop& loop) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(MenuWork::kState, loop.first_state);
  do {
    call_guest(kMasterGeometryReset);
    if (loop.second_cpu_jobs) {
      f_06017b90(kSlaveEmptyJob);
      f_06017b90(kSlaveGeometryReset);
    }
    if (loop.colour_cycle != 0 && m.read16(MenuWork::kAnimating) == 0) call_guest(kColourCycleStep, loop.colour_cycle);
    run(loop.before_state);
    call_guest(m.read32(MenuWork::kState));
    if (loop.two_players) call_guest(m.read32(MenuWork::kState2));
    call_guest(kSoundFlush);
    run(loop.after_sounds);
    if (loop.animations) {
      // The word is read afresh, so an animation that the state routine has just started gets its
      // first step in this same pass.
      if (m.read16(MenuWork::kAnimating) != 0) call_guest(m.read32(MenuWork::kAnimation));
      if (loop.two_players && m.read16(MenuWork::kAnimating2) != 0) call_guest(m.read32(MenuWork::kAnimation2));
    }
    const int16_t exit = int16_t(m.read16(MenuWork::kExit));
    // Without exit_on_any a request of 2 or -1 keeps the loop running. The rest of the pass still
    // follows an accepted request, its frame wait included.
    if (loop.exit_on_any ? exit != 0 : exit == 1) end_scene(m);
    m.write16(kPadPressed1, 0);
    if (loop.two_players) m.write16(kPadPressed2, 0);
    run(loop.draw);
    call_guest(kFinishCommandTable);
    run(loop.after_table);
    f_0600521c(kMenuFrameWait);
  } while (!scene_ended(m));
  clear_scene_end(m);
}

void run_select_loop(const SelectLoop& loop) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(MenuWork::kState, loop.first_state);
  m.one_field = m.tick == 60 && !m.full_step;
  m.sub = false;
  // The copy fixes the kind of wait for the whole loop, even if one_field changes during a pass.
  const bool halved = m.one_field;
  do {
    store_frame_word(kSelectFrameWord);
    run(loop.before_state);
    call_guest(m.read32(MenuWork::kState));
    run(loop.after_state);
    call_guest(kSoundFlush);
    // The test comes after the state routine, so a fade it starts in the first pass keeps the loop
    // going; with no fade the loop ends after that one pass.
    if (!(m.read8(kSceneFlags) & kSceneFade)) end_scene(m);
    m.write16(kPadPressed1, 0);
    run(loop.before_wait);
    wait_screen_frame(halved, kSelectFrameWait);
  } while (!scene_ended(m));
  m.one_field = false;
  m.sub = false;
  clear_scene_end(m);
}

}  // namespace kelvarn::game

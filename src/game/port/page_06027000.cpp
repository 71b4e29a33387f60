// page_06027000.cpp: routines at 0x06027000-0x06027fff.
#include "game/port/page_06027000.h"

#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06022000.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

void exit_after_fade(uint16_t request) {
  orv::Machine& m = orv::Machine::instance();
  f_060225dc();
  if (m.read8(kSceneFlags) & kSceneFade) return;
  m.write16(MenuWork::kExit, request);
}

}  // namespace

void f_0602767e() { exit_after_fade(1); }

void f_0602769c() { exit_after_fade(2); }

}  // namespace kelvarn::game

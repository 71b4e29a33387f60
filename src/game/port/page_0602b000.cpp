// page_0602b000.cpp: routines at 0x0602b000-0x0602bfff.
#include "game/port/page_0602b000.h"

#include "game/frame_words.h"
#include "game/port/page_06022000.h"
#include "machine/machine.h"

namespace kelvarn::game {

// Preloaded pictures are first unpacked from three lists; the five layout lists that follow
// 0x0602B774 are moved by the disc files' displacements when the pictures come from disc.
void f_0602b6c2() {
  const bool disc = (orv::Machine::instance().read8(kSceneFlags) & kSceneDiscFiles) != 0;
  if (!disc) f_060227c8(f_060227c8(f_060227c8(0x0602B744, 0), 0), 0);
  const uint32_t first = disc ? 0xFDA44000 : 0, last = disc ? 0xFD9D7200 : 0;
  uint32_t list = f_06022816(0x0602B774, first);
  list = f_06022832(list, first);
  list = f_06022816(list, first);
  list = f_060227e4(list, last);
  f_06022832(list, last);
}

}  // namespace kelvarn::game

// page_06021000.cpp: routines at 0x06021000-0x06021fff.
#include "game/port/page_06021000.h"

#include <initializer_list>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/menu_memory.h"
#include "game/menu_work.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06020000.h"
#include "game/port/page_06022000.h"
#include "game/port_stop.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kQueueSound = 0x06016FBC, kCountdownStep = 0x0601F714, kLoadList = 0x0600F550;
constexpr uint32_t kConfirmBlink = 0x0601FEA4, kFadeStep = 0x060225DC;
constexpr uint32_t kSoundChoice = 42;
constexpr uint32_t kCourseHandlers = 0x060211AC, kBlinkDestinations = 0x06021138;
constexpr uint32_t kSlideState = 0x06021570, kSlideReturn = MenuWork::kBase + 0x08;
constexpr uint32_t kScrollNbg0 = 0x060AA864;
constexpr int32_t kListShown = 512, kListHidden = 608, kSlideStep = 32;
constexpr uint32_t kFrameSize = 0x000C0011;  // 12 x 17 cells

struct CourseSlide {
  int32_t step = 0, target = 0;
  bool done = false;
};
CourseSlide slide;

int32_t cursor() { return orv::sext16(machine().read16(MenuWork::kCursor)); }

// The list's scroll and the NBG0 scroll word it drives.
void set_list_scroll(int32_t value) {
  machine().write16(MenuWork::kPageScroll, uint32_t(value));
  machine().write16(kScrollNbg0, uint32_t(value));
}

// deviation: an axis offset can take the course past the four handlers (the guest then calls
// whatever word lies after the table); the course stays on the courses that exist: 0 to 3, and 0
// to 2 while the fourth is locked.
int32_t existing_course(int32_t c) {
  const int32_t last = machine().read8(kProgressFlags) & kExtraCourseFlag ? 3 : 2;
  return c < 0 ? 0 : c > last ? last : c;
}

void choose_course(int32_t c) {
  machine().write16(MenuWork::kCursor, uint32_t(c));
  call_guest(machine().read32(kCourseHandlers + 4 * uint32_t(c)));
}

// A course handler: two other courses' frames cleared (a border, then a border or the whole
// rectangle), the course kept, and its frame: the list's first entry as a tile map, the rest
// long copies.
struct CourseFrames {
  uint32_t course, border, second;
  bool second_whole;
  uint32_t list;
};
uint32_t keep_course(const CourseFrames& c) {
  f_06022740(0, c.border, kFrameSize);
  if (c.second_whole) f_0601d986(0, c.second, kFrameSize);
  else f_06022740(0, c.second, kFrameSize);
  machine().write16(MenuMemory::kCourse, c.course);
  const uint32_t base = select_cell_offset();
  f_06022832(f_06022800(c.list, base), base);
  return 0;
}

// Lists run one after another from an address, each through its runner.
using ListRunner = uint32_t (*)(uint32_t list, uint32_t base);
uint32_t run_list_chain(uint32_t list, uint32_t base, std::initializer_list<ListRunner> runners) {
  for (ListRunner run : runners) list = run(list, base);
  return list;
}

// The start of every select-screen picture chain: decompression, tile map, long copy,
// decompression, tile map, decompression, then one of four single-entry tile-map lists (16 bytes
// each): the second picture set when 0x0604000D is not 0, the pad picture of a kind-16 pad.
uint32_t run_picture_head(uint32_t list, uint32_t base) {
  orv::Machine& m = machine();
  list = run_list_chain(list, base, {f_060227c8, f_060227e4, f_06022832, f_060227c8, f_060227e4, f_060227c8});
  const uint32_t variant =
      2 * (m.read8(MenuMemory::kPictureVariant) != 0) + ((m.read8(kSceneFlags) & kScenePad1Axes) ? 0 : 1);
  f_060227e4(list + 16 * variant, base);
  return list + 64;
}

}  // namespace

void start_course_slide(int32_t step, int32_t target) {
  orv::Machine& m = machine();
  slide.step = step;
  slide.target = target;
  m.write32(kSlideReturn, m.read32(MenuWork::kState));
  m.write32(MenuWork::kState, kSlideState);
}

bool take_course_slide_done() {
  const bool done = slide.done;
  slide.done = false;
  return done;
}

void reset_course_slide() { slide = CourseSlide{}; }

GuestWord f_060210b4() {
  orv::Machine& m = machine();
  m.write32(MenuWork::kBase + 0x60, m.read32(kBlinkDestinations + 4 * m.read16(MenuMemory::kCourse)));
  m.write32(MenuWork::kBase + 0x64, 0x3000);
  m.write32(MenuWork::kBase + 0x68, 0x024133C8);
  m.write32(MenuWork::kBase + 0x6C, kFrameSize);
  m.write32(MenuWork::kBase + 0x70, select_cell_offset());
  m.write32(MenuWork::kBase + 0x74, kFadeStep);
  m.write32(MenuWork::kState, kConfirmBlink);
  return {kConfirmBlink};
}

void f_06021148(int32_t step) {
  const int32_t c = f_06021440(cursor(), step);
  choose_course(existing_course(c == -1 ? 0 : c));
}

void f_0602117c(int32_t entry, int32_t offset) {
  const int32_t c = f_06021440(entry, offset);
  choose_course(existing_course(c < 1 ? 0 : c));
}

uint32_t f_060211bc() { return keep_course({0, 0x25E383A0, 0x25E383B8, true, 0x0602122C}); }
uint32_t f_06021260() { return keep_course({1, 0x25E38388, 0x25E383B8, false, 0x060212CC}); }
uint32_t f_06021300() { return keep_course({2, 0x25E38388, 0x25E383A0, false, 0x0602136C}); }
uint32_t f_060213a0() { return keep_course({3, 0x25E38388, 0x25E383A0, false, 0x0602140C}); }

// Past the third course the list slides to the fourth when it is unlocked; back from the fourth
// it slides home.
int32_t f_06021440(int32_t a, int32_t b) {
  const int32_t r = a + b;
  if (a == 3) {
    if (b < 0) {
      start_course_slide(-kSlideStep, kListShown);
      return r;
    }
    const int32_t kept = r < 3 ? r : 3;
    if (cursor() < 3) return kept + b;
    start_course_slide(kSlideStep, kListHidden);
    return 3;
  }
  if (r >= 3) {
    if (!(machine().read8(kProgressFlags) & kExtraCourseFlag)) return 2;
    start_course_slide(kSlideStep, kListHidden);
    return 3;
  }
  if (cursor() == 3) start_course_slide(-kSlideStep, kListShown);
  return r;
}

// The list moves by this field's share of the step and stops exactly on the target; the
// countdown's end puts it there at once and confirms the course under the cursor.
void f_06021570() {
  orv::Machine& m = machine();
  if (call_guest(kCountdownStep) == 0xFFFFFFFF) {
    set_list_scroll(slide.target);
    f_060210b4();
    call_guest(kQueueSound, kSoundChoice);
    return;
  }
  const int32_t p = orv::sext16(m.read16(MenuWork::kPageScroll)) + half_step(slide.step);
  const bool short_of_target = slide.step >= 1 ? p < slide.target : p > slide.target;
  if (short_of_target) {
    set_list_scroll(p);
  } else {
    set_list_scroll(slide.target);
    slide.done = true;
  }
}

uint32_t f_060215dc() { return run_list_chain(0x06021610, select_cell_offset(), {f_060227c8, f_06022832}); }

// With pictures from disc files their load list is walked first. Then the picture head, a long
// copy and a decompression, the picture-set variant (56 bytes each: decompression and 32-bit
// tile map), a long copy and the title-choice variant (40 bytes each: border and long copy).
uint32_t f_0602169c() {
  orv::Machine& m = machine();
  if (m.read8(kSceneFlags) & kSceneDiscFiles) call_guest(kLoadList, 0x06021948);
  const uint32_t base = select_cell_offset();
  uint32_t list = run_list_chain(run_picture_head(0x06021794, base), base, {f_06022832, f_060227c8});
  run_list_chain(list + (m.read8(MenuMemory::kPictureVariant) != 0 ? 56 : 0), base, {f_060227c8, f_06022816});
  list = f_06022832(list + 112, base);
  return run_list_chain(list + (m.read16(MenuMemory::kTitleChoice) != 0 ? 40 : 0), base, {f_06022864, f_06022832});
}

// The item's picture key names its car and transmission and where its frame entry lies.
void f_06021964() {
  struct ItemPicture {
    uint32_t key;
    uint8_t car, transmission;
    uint32_t frame_offset;  // the frame entry's distance from the chain's end
  };
  static constexpr ItemPicture kPictures[] = {
      {0x06021A18, 2, 0, 0},   {0x06021A3C, 0, 1, 80},  {0x06021A58, 0, 0, 144},
      {0x06021A74, 1, 0, 208}, {0x06021A90, 1, 1, 272}, {0x06021AAC, 2, 1, 272},
  };
  orv::Machine& m = machine();
  const uint32_t base = select_cell_offset();
  const uint32_t end = run_list_chain(run_picture_head(0x06021AE0, base), base,
                                      {f_06022832, f_060227c8, f_06022816, f_06022832});
  const int32_t item = orv::sext16(m.read16(MenuMemory::kCarItem));
  const uint32_t key = m.read32(0x06021D8C + 4 * uint32_t(item));
  const ItemPicture* found = nullptr;
  for (const ItemPicture& p : kPictures)
    if (p.key == key) found = &p;
  if (!found) raise_unported(key);
  m.write8(RaceChoices::kCar, found->car);
  m.write8(RaceChoices::kTransmission, found->transmission);
  const uint32_t frame = found->key == 0x06021A18 ? f_06022816(end, base) : end + found->frame_offset;
  f_06022832(f_06022864(frame, base), base);
}

uint32_t f_06021da0() {
  static constexpr uint32_t kKeys[4] = {0x06021E54, 0x06021E6C, 0x06021E88, 0x06021EA8};
  orv::Machine& m = machine();
  const uint32_t base = select_cell_offset();
  const uint32_t end = run_list_chain(run_picture_head(0x06021ECC, base), base,
                                      {f_06022832, f_060227c8, f_06022816, f_060227c8, f_06022832});
  const uint32_t key = m.read32(0x06022188 + 4 * m.read16(MenuMemory::kCourse));
  uint32_t k = 0;
  while (k < 4 && kKeys[k] != key) ++k;
  if (k == 4) raise_unported(key);
  f_06022832(f_06022800(end + 64 * k, base), base);
  return 0;
}

}  // namespace kelvarn::game

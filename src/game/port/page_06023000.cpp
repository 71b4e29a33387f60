// page_06023000.cpp: routines at 0x06023000-0x06023fff.
#include "game/port/page_06023000.h"

#include <initializer_list>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06026000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Runs the main menu's confirm sequence as a chain of states, each storing the address of the next
// in MenuWork::kState: cars and pictures of the chosen entry first, then an eased scroll, then a
// wait that raises kExit. The states share the panel position, page scroll, two velocity terms and
// speed as words in guest memory. copy_menu_display_words closes each scroll frame by passing the
// positions on to display words and turning the speed just chosen into the next frame's step. The
// remaining routines place picture lists, with source addresses displaced when disc files are in
// use, and draw the turning model and the sprites around it.
orv::Machine& machine() { return orv::Machine::instance(); }

// Words of the confirm sequence, signed 16-bit.
constexpr uint32_t kPageScrollX = 0x060A8880, kPageScrollY = 0x060A8882;
constexpr uint32_t kPanel = MenuWork::kPanelPlaneScroll, kSecondScroll = MenuWork::kPanelScroll;
// The cursor state f_06022dd8 keeps the pad's step in kStep; during the scroll the same word
// counts down the distance left, so the two uses must not overlap.
constexpr uint32_t kTermA = MenuWork::kStep, kTermB = MenuWork::kHorizontal;  // the velocity terms
constexpr uint32_t kSpeed = MenuWork::kPanelStep, kLastSpeed = MenuWork::kPanelStep2;

constexpr uint32_t kDraw = 0x060189B8, kSprite = 0x06018360, kScreenOffset = 0x060186E4;
constexpr uint32_t kSpriteDepth = 0x10000;
constexpr uint32_t kDiscDisplacement = 0xFDA44000;
constexpr uint32_t kCar1 = 0x060AA80A, kCar2 = 0x060AA813;
constexpr uint32_t kTransmission1 = 0x060AA809, kTransmission2 = 0x060AA812;
constexpr uint32_t kCarNames = 0x06023D38;

// The remembered choices of the one- and two-player menus.
constexpr uint32_t kOneSetupChosen = 0x0604001A, kOneCar = 0x0604001D, kOneSlot = 0x0604001E;
constexpr uint32_t kTwoSetupChosen1 = 0x0604002D, kTwoSetupChosen2 = 0x0604002E;
constexpr uint32_t kTwoCar1 = 0x0604002F, kTwoSlot1 = 0x06040030, kTwoCar2 = 0x06040031, kTwoSlot2 = 0x06040032;
constexpr uint32_t kCarSetups = 0x06040065;

// Sign extension matters here: the start value 0xFF20 written by f_06022fb8 has to read as -224,
// not 65312.
int32_t word(uint32_t at) { return orv::sext16(machine().read16(at)); }
void set_word(uint32_t at, int32_t v) { machine().write16(at, uint32_t(v)); }
void add_word(uint32_t at, int32_t d) { set_word(at, word(at) + d); }
uint32_t cursor() { return uint32_t(word(MenuWork::kCursor)); }
void next_state(uint32_t state) { machine().write32(MenuWork::kState, state); }
bool disc_pictures() { return machine().read8(kSceneFlags) & kSceneDiscFiles; }
uint32_t long_at(uint32_t table, uint32_t index) { return machine().read32(table + 4 * index); }

// Setups are records of 8 bytes with the car at byte 5, so slot 2 reads 0x06040065 + 16 + 5 =
// 0x0604007A.
uint32_t setup_car(uint32_t slot) { return machine().read8(kCarSetups + 8 * slot + 5); }

// The car of a remembered choice: the saved setup's car when a setup was chosen.
uint32_t remembered_car(bool setup_chosen, uint32_t slot, uint32_t car) {
  return setup_chosen ? setup_car(slot) : machine().read8(car);
}

// A scroll phase: the panel and the second scroll move by the last speed.
void move_panel(int32_t s) {
  // Both words take the same step, which keeps their distance constant until f_060232ee pins the
  // panel alone to 224.
  add_word(kPanel, s);
  add_word(kSecondScroll, s);
}

void sprite(uint32_t position, uint32_t descriptor) { call_guest(kSprite, position, descriptor, kSpriteDepth); }

// A sprite that moves with the panel while it scrolls.
void moving_sprite(uint32_t word_at, uint32_t descriptor) {
  orv::Machine& m = machine();
  // The speed comes off the low half of the position: 0xFF80011C at speed 8 becomes 0xFF800114.
  // The result is stored back, so a second call for the same word in one frame would double its
  // motion.
  if (m.read16(MenuWork::kSliding) == 1) m.write32(word_at, m.read32(word_at) - uint32_t(word(kSpeed)));
  sprite(m.read32(word_at), descriptor);
}

void set_model_view(uint32_t model, uint32_t x, uint32_t y, uint32_t z, uint32_t angle_x) {
  orv::Machine& m = machine();
  const uint32_t v = MenuModelView::kBase;
  m.write32(v + MenuModelView::kModel, model);
  m.write32(v + MenuModelView::kPosition, x);
  m.write32(v + MenuModelView::kPosition + 4, y);
  m.write32(v + MenuModelView::kPosition + 8, z);
  m.write32(v + MenuModelView::kAngleX, angle_x);
  m.write32(v + MenuModelView::kAngleY, 0);
  m.write32(v + MenuModelView::kAngleZ, 0);
}

void draw_model(uint32_t model) { call_guest(kDraw, f_06023c84(), model); }

// Lists run one after another from an address, each through its runner.
using ListRunner = uint32_t (*)(uint32_t list, uint32_t base);
// Each runner returns the address just past its list, which is where the next one starts. The
// order of the runners must therefore match the order of the lists in memory.
uint32_t run_lists(uint32_t list, uint32_t base, std::initializer_list<ListRunner> runners) {
  for (ListRunner run : runners) list = run(list, base);
  return list;
}

}  // namespace

// For choices 1 and 2 the cars come from the remembered choices; the chosen screen's set-up runs
// now, so its graphics are in place when the main menu ends.
void f_0602302c() {
  orv::Machine& m = machine();
  const uint32_t c = cursor();
  if (c == 1) f_06023424();
  if (c == 2) f_06023458();
  // The table holds six longs and ends at 0x0602308C, where the next routine begins; hence the
  // bound.
  if (c < 6) call_guest(long_at(0x06023074, c));
  if (c > 3) f_06023918();
  next_state(0x0602308C);
  m.write16(kPlaneEnableShadow, 31);
}

void f_0602308c() {
  // Distance term for the page scroll: the two following states count it down, and f_060231f0 ends
  // once it reaches 0 or less.
  set_word(kTermA, 240 - word(0x060230AC + 2 * cursor()));
  next_state(0x060230B8);
  copy_menu_display_words();
}

// The eased scroll starts slowly: speed 2, then 4 once the panel is past 8 lines.
void f_060230b8() {
  if (word(kPanel) > 20) {
    next_state(0x060231F0);
  } else {
    const int32_t s = word(kLastSpeed);
    machine().write16(MenuWork::kSliding, 1);
    // The speed chosen here is applied one frame later, through kLastSpeed. Starting from panel 0
    // with a last speed of 2, the panel goes 2, 4, 6, 8, 10, 12, and only then 16, 20, 24; the
    // frame that finds 24 just changes state.
    set_word(kSpeed, word(kPanel) > 8 ? 4 : 2);
    move_panel(s);
    add_word(kTermB, -1);
    add_word(kPageScrollY, word(kTermB));
    add_word(kTermA, word(kTermB) - s);
  }
  copy_menu_display_words();
}

// Full speed: the velocity falls by 1 a frame and the distance term by a further 8. Once that term
// is 0 or less, the overshoot is given back to the page scroll. With a distance of 20 and a
// velocity of -12, the scroll moves by -13, the term becomes -1, and the correction makes the net
// move -12.
void f_060231f0() {
  const int32_t s = word(kLastSpeed), v = word(kTermB), a = word(kTermA);
  move_panel(s);
  set_word(kSpeed, 8);
  set_word(kTermB, v - 1);
  add_word(kPageScrollY, v - 1);
  set_word(kTermA, a + v - 9);
  if (a + v < 10) {
    add_word(kPageScrollY, -word(kTermA));
    set_word(kTermA, 0);
    next_state(0x06023266);
  }
  copy_menu_display_words();
}

// Swings the page back: the velocity gains 40 while it is 0 or negative, otherwise 32. In the
// closing frame the net scroll is 4 minus the old distance term, whatever the velocity. From term
// 0 and velocity -50, the first frame gives velocity -10 and term -18; the next gives velocity 30,
// and 30 - 4 - 4 = 22 lines of scroll.
void f_06023266() {
  const int32_t s = word(kLastSpeed), a = word(kTermA);
  move_panel(s);
  set_word(kSpeed, 8);
  add_word(kTermB, word(kTermB) < 1 ? 40 : 32);
  const int32_t v = word(kTermB);
  add_word(kPageScrollY, v);
  set_word(kTermA, a + v - 8);
  if (a + v > 8) {
    add_word(kPageScrollY, -word(kTermA) - 4);
    set_word(kTermA, 0);
    set_word(kTermB, 0);
    next_state(0x060232EE);
  }
  copy_menu_display_words();
}

// The panel slows down as it nears 224 and stops exactly there.
void f_060232ee() {
  const int32_t panel = word(kPanel);
  if (panel > 223) {
    set_word(kPanel, 224);
    next_state(0x0602337E);
  } else {
    const int32_t s = word(kLastSpeed);
    set_word(kSpeed, panel <= 191 ? 8 : panel <= 207 ? 4 : 2);
    // From 222 on, the sprites drawn by moving_sprite stay put while the panel still makes the
    // move stored by the previous frame.
    if (panel > 221) machine().write16(MenuWork::kSliding, 0);
    move_panel(s);
    add_word(kPageScrollY, s);
  }
  copy_menu_display_words();
}

// The chosen page's scroll pair, then the closing wait of 10 frames.
void f_0602337e() {
  orv::Machine& m = machine();
  m.write16(MenuWork::kSliding, 0);
  const uint32_t pair = 0x060233BC + 4 * cursor();
  // Table values replace the accumulated scroll, so the page ends at its exact place whatever the
  // eased steps added up to. The same pair goes to two further copies, whose words lie 4 bytes
  // apart.
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t v = m.read16(pair + 2 * i);
    m.write16(kPageScrollX + 2 * i, v);
    m.write16(0x060AA864 + 4 * i, v);
    m.write16(0x060AA8B8 + 4 * i, v);
  }
  m.write16(MenuWork::kTimer, 10);
  next_state(0x060233D4);
  copy_menu_display_words();
}

void f_060233d4() {
  orv::Machine& m = machine();
  const uint32_t left = m.read16(MenuWork::kTimer);
  m.write16(MenuWork::kTimer, left - 1);
  // Loaded with 10, the timer reads 1 on the tenth call, and that call raises the exit flag.
  // kState is left as it is.
  if (left == 1) m.write16(MenuWork::kExit, 1);
  copy_menu_display_words();
}

// Has to come last in a scroll state, because it overwrites kLastSpeed with the new kSpeed; called
// earlier, it would replace the step before move_panel's caller had read it.
void copy_menu_display_words() {
  orv::Machine& m = machine();
  m.write16(0x060B9048, m.read16(kPanel));
  m.write16(0x060AA868, m.read16(kPageScrollY));
  for (uint32_t a : {0x060AA870u, 0x060AA876u, 0x060AA87Au}) m.write16(a, m.read16(kSecondScroll));
  m.write16(kLastSpeed, m.read16(kSpeed));
}

void f_060233ec() {
  // The size packs width and height like kTitleSize: 64 by 64 cells for each table.
  for (uint32_t table : {0x25E28000u, 0x25E2C000u, 0x25E38000u, 0x25E3C000u}) f_0601d9a6(0, table, 0x00400040);
}

void f_06023424() {
  orv::Machine& m = machine();
  // The one-player flag and slot are 16-bit words, while the two-player ones are bytes packed side
  // by side. A 16-bit read at kTwoSetupChosen1 would take in player 2's flag as well.
  m.write8(kCar1, remembered_car(m.read16(kOneSetupChosen) == 1, m.read16(kOneSlot), kOneCar));
  f_0602672c(CarModelView::kMenuPlayer1);
}

void f_06023458() {
  orv::Machine& m = machine();
  m.write8(kCar1, remembered_car(m.read8(kTwoSetupChosen1) == 1, m.read8(kTwoSlot1), kTwoCar1));
  m.write8(kCar2, remembered_car(m.read8(kTwoSetupChosen2) == 1, m.read8(kTwoSlot2), kTwoCar2));
  f_0602672c(CarModelView::kMenuPlayer1);
  f_06026734(CarModelView::kMenuPlayer2);
}

void f_0602358c() {
  uint32_t base = 0;
  if (disc_pictures()) {
    f_0600f354(0x060236D8);
    // The displacement is added modulo 2^32, which lowers each list's source addresses by
    // 0x025BC000. The same three lists thus serve both cases.
    base = kDiscDisplacement;
  } else {
    run_lists(0x060235E0, 0, {f_060227c8, f_060227c8});
  }
  run_lists(0x06023600, base, {f_06022816, f_06022832, f_06022816});
}

// Fills all eight longs of the colour-cycle record. f_06022894 passes this record to the cycle
// step soon afterwards, so it must be complete by then.
void f_060236f4() {
  orv::Machine& m = machine();
  constexpr uint32_t kCycle = 0x060E5980;
  m.write32(kCycle + 0, 0);
  m.write32(kCycle + 4, 0x060B8600);
  m.write32(kCycle + 8, 0x060B8000);
  m.write32(kCycle + 24, 0x060B8800);
  m.write32(kCycle + 12, 0x060B8E00);
  m.write32(kCycle + 16, 256);
  m.write32(kCycle + 20, 0);
  m.write32(kCycle + 28, 0);
}

// The previous entry's title, the current one's (its confirmed form after a confirm) and, off
// the two-player entry, the two-player title as port 2 allows it.
void f_06023716() {
  orv::Machine& m = machine();
  const uint32_t base = disc_pictures() ? kDiscDisplacement : 0;
  auto offset = [&](uint32_t entry) { return m.read16(0x060237CC + 2 * entry); };
  f_06022816(0x06023898 + offset(uint32_t(word(MenuWork::kPrevCursor))), base);
  const uint32_t current = word(MenuWork::kConfirm) != 0 ? 0x06023838 : 0x060237D8;
  f_06022816(current + offset(cursor()), base);
  // With the cursor on entry 2 this is skipped, since the current title just written is the
  // two-player one and would be overwritten.
  if (cursor() != 2) f_06022816(m.read8(kPad2Kind) == kNoPadKind ? 0x060238F8 : 0x06023908, base);
}

void f_06023918() {
  orv::Machine& m = machine();
  const uint32_t c = cursor();
  // The table bases below are set back for indexes 4 and 5: the 16-bit offsets used start at
  // 0x06023998 and 0x0602399C, the longs at 0x060239A0. A smaller index would read outside its own
  // table.
  if (c < 4) return;
  uint32_t base = 0;
  if (disc_pictures()) base = long_at(0x06023990, c);
  else f_060227c8(0x060239A8 + m.read16(0x06023990 + 2 * c), 0);
  run_lists(0x060239C8 + m.read16(0x06023994 + 2 * c), base, {f_060227e4, f_06022832});
}

void f_06023a08() {
  // 224 is where the slide leaves the panel, so this display word agrees with the end of the
  // confirm sequence.
  machine().write16(0x060B9048, 224);
  const bool disc = disc_pictures();
  if (!disc) run_lists(0x06023A88, 0, {f_060227c8, f_060227c8, f_060227c8});
  const uint32_t next = run_lists(0x06023AB8, disc ? kDiscDisplacement : 0, {f_06022816, f_06022816, f_06022832});
  // The last two lists follow directly after the first three but need a different displacement in
  // the disc case, which is why the run is split and resumes at the returned address.
  run_lists(next, disc ? 0xFDA23200 : 0, {f_060227e4, f_06022832});
}

void f_06023b08() { set_model_view(0x06066C74, 0xFFFFF000, 0x24000, 0x377000, 4096); }

void f_06023b48() { set_model_view(0x06069D74, 0x28000, 0x30000, 0x610000, 3072); }

void f_06023b88() { set_model_view(0x06066C74, 0, 0x20000, 0x398000, 3840); }

void f_06023bc8() {
  orv::Machine& m = machine();
  // Course numbers 0 to 3 fit: four longs fill the space up to the routine at 0x06023C14.
  const uint32_t model = long_at(0x06023C04, m.read16(kCourseNumber));
  m.write32(MenuModelView::kBase + MenuModelView::kModel, model);
  draw_model(model);
}

void f_06023c14() { draw_model(long_at(0x06023C50, cursor())); }

void f_06023c70() { call_guest(0x0601A750, 40960, 0, 0); }

// Turned by 128 a frame, applied whole: the menus have no halving of their own.
uint32_t f_06023c84() {
  orv::Machine& m = machine();
  const uint32_t v = MenuModelView::kBase;
  call_guest(kScreenOffset, m.read32(MenuWork::kModelSprite));
  // The angle advances on every call, and draw_model calls this for each model, so drawing twice
  // in a frame would double the turning speed.
  m.write32(v + MenuModelView::kAngleY, m.read32(v + MenuModelView::kAngleY) + 128);
  const uint32_t matrix = call_guest(0x06017D18);
  // Position goes in first, then the X angle, then the Y angle; matrix steps do not commute, so
  // the order is part of the result.
  call_guest(0x06017DD0, matrix, v + MenuModelView::kPosition);
  call_guest(0x06017F76, matrix, m.read32(v + MenuModelView::kAngleX));
  call_guest(0x06017FC2, matrix, m.read32(v + MenuModelView::kAngleY));
  return matrix;
}

void f_06023cc0() { moving_sprite(MenuWork::kNameSprite, long_at(kCarNames, machine().read8(kCar1))); }

void f_06023d44() {
  orv::Machine& m = machine();
  const uint32_t p = m.read32(MenuWork::kChoiceSprite);
  sprite(p, long_at(0x06023DF8, m.read8(kCar1)));
  // Each mark table has two longs, picked by the transmission byte; the second table serves a
  // choice made through a saved setup.
  const uint32_t marks = m.read16(kOneSetupChosen) != 0 ? 0x06023E1C : 0x06023E14;
  sprite(p - 0x00200000, long_at(marks, m.read8(kTransmission1)));
  sprite(m.read32(MenuWork::kCourseSprite), long_at(0x06023E04, m.read16(kCourseNumber)));
  sprite(m.read32(MenuWork::kSideSprite), 0x06048310);
}

void f_06023e24() {
  orv::Machine& m = machine();
  const uint32_t p = m.read32(MenuWork::kChoiceSprite);
  sprite(m.read32(MenuWork::kCourseSprite), long_at(0x06023F98, m.read16(kCourseNumber)));
  sprite(p, long_at(0x06023F8C, m.read8(kCar1)));
  // Player 2's sprites repeat player 1's with 0x58, or 88, added to the high half of the position;
  // the fixed pair below keeps the same spacing, 0x20 and 0x78.
  sprite(p + 0x00580000, long_at(0x06023F8C, m.read8(kCar2)));
  auto marks = [&](uint32_t chosen) { return m.read8(chosen) != 0 ? 0x06023FB0u : 0x06023FA8u; };
  sprite(p + 14, long_at(marks(kTwoSetupChosen1), m.read8(kTransmission1)));
  sprite(p + 0x0058000E, long_at(marks(kTwoSetupChosen2), m.read8(kTransmission2)));
  sprite(p + 0x0020000E, 0x060484D0);
  sprite(p + 0x0078000E, 0x06048508);
  if (m.read16(0x060A88DA) >= 5) sprite(m.read32(MenuWork::kLapSprite), long_at(0x06023FB8, m.read8(0x0604003A)));
}

// The car bytes index kCarNames, which has three longs before the routine at 0x06023D44, so they
// must stay within 0 to 2.
void f_06023fc4() {
  orv::Machine& m = machine();
  moving_sprite(MenuWork::kSideSprite, 0x06048460);
  moving_sprite(MenuWork::kSideSprite2, 0x06048498);
  moving_sprite(MenuWork::kNameSprite, long_at(kCarNames, m.read8(kCar1)));
  moving_sprite(MenuWork::kNameSprite2, long_at(kCarNames, m.read8(kCar2)));
}

}  // namespace kelvarn::game

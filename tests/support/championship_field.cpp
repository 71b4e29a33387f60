#include "support/championship_field.h"

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/car_routine_stubs.h"
#include "game/course_data.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "game/port/page_0600c000.h"
#include "game/port/page_06014000.h"
#include "game/port_registry.h"
#include "machine/machine.h"
#include "support/game_data.h"
#include "support/mini_course.h"
#include "support/oval_drive.h"

namespace kelvarn::test {
namespace {

using game::CarRecord;

constexpr uint32_t kLists = 0x06049000;
constexpr uint32_t kMatrixStack = 0x060D1000;
constexpr uint32_t kGridCpuData = 0x0600D1B0, kGridListPointers = 0x0600D0C4;

// Four cars ahead of place 5 at 1.0 a step and four behind at 2.0, two route points apart, all on
// the first straight.
void write_grid_lists(orv::Machine& m) {
  for (uint32_t i = 0; i < 4; ++i) {
    m.write32(kLists + 4 * i, 0x00010000 | 30);
    m.write32(kLists + 20 + 4 * i, 0x00020000 | 24);
  }
  m.write16(kLists + 16, 0x8000);
  m.write16(kLists + 36, 0x8000);
  m.write32(kLists + 40, kLists);
  m.write32(kLists + 44, kLists + 20);
  m.write32(kGridListPointers, kLists + 40);
  m.write8(0x060AA808, 0);  // set-up row
  m.write8(0x060AA80C, 1);  // first variant
}

// The sections the cars drive through from the warm-up to the window's end (the four ahead of
// the player from 13 to 16, the four behind from 6 to 10), with the state each load gives them.
struct HeldSections {
  std::array<uint8_t, 10> sections;
  std::array<uint8_t, 10> states;
};
constexpr HeldSections kTypicalSections{{12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, {3, 0, 0, 1, 2, 3, 3, 3, 3, 3}};
constexpr HeldSections kWorstSections{{6, 7, 8, 9, 10, 13, 14, 15, 16, 17}, {}};
// The state-change entry of the drop onto the ground: GameData's table sends a car entering
// state 2 on to state 1, so the typical load enters it as state 1 is entered.
constexpr uint16_t kDropToGroundEntry = 36;

}  // namespace

void ChampionshipField::hold_states(Load load) {
  orv::Machine& m = orv::Machine::instance();
  const HeldSections& held = load == Load::typical ? kTypicalSections : kWorstSections;
  for (uint32_t i = 0; i < 10; ++i) {
    m.write8(game::kNearSections + i, held.sections[i]);
    m.write8(GameData::kNearStates + i, held.states[i]);
  }
  m.write16(game::kNearSectionCount, 10);
  m.write16(GameData::kCpuStateActions + 2 * 2, kDropToGroundEntry);
}

void ChampionshipField::set_up() {
  orv::Machine& m = orv::Machine::instance();
  game::register_port_handlers(m);
  game::install_car_routine_stubs(m);
  MiniCourse::oval().write();
  const int16_t cases[] = {8, 50, 112};
  for (uint32_t i = 0; i < 3; ++i) m.write16(0x06008BDC + 2 * i, uint16_t(cases[i]));
  game::f_06009938();
  m.write32(0x060AAA5C, 0x002CF800);  // the pad recording buffer
  m.write16(game::kGameMode, 6);      // a lap race without a countdown; places case 48
  m.write16(game::kCourseNumber, 0);
  m.write16(game::kCourseOffset4, 0);
  m.write8(game::kRaceKind, 0);
  game::f_06005ff4();
  game::f_06014270(game::kPlayerCar1);
  game::f_0600879c(game::kPlayerCar1);
  m.write32(m.read32(0x0601513C) - 4, 0x10000);  // the lap line's split correction
  for (uint32_t course = 0; course < 4; ++course) m.write32(game::kCourseRoutes + 4 * course, MiniCourse::kRoute);
  const int32_t data[4] = {0x3000, 0x5000, 0x2000, 0x4000};
  for (uint32_t i = 0; i < 4; ++i) m.write32(kGridCpuData + 4 * i, uint32_t(data[i]));
  write_grid_lists(m);

  game::call_guest(car_.u32(CarRecord::kController), 0, game::kPlayerCar1);  // reset at the start
  car_.put32(CarRecord::kController, 0x060062F4);  // the start signal
  car_.put8(CarRecord::kRaceState, 6);
  car_.put16(CarRecord::kMoving, 1);
  m.write16(game::kPadHeld1, 0x0400);
  place_on_centreline(car_, kStart, kStationsPerStep);
  car_.put8(CarRecord::kPlace, 5);
  game::f_0600c664();
}

void ChampionshipField::field(int n) {
  orv::Machine& m = orv::Machine::instance();
  place_on_centreline(car_, kStart + kStationsPerStep * n / (m.one_field ? 2 : 1), kStationsPerStep);
  game::call_guest(car_.u32(CarRecord::kController), 0, game::kPlayerCar1);
  for (uint32_t k = 0; k < car_.u16(CarRecord::kCpuCount); ++k)
    game::call_guest(m.read32(game::cpu_car(k) + CarRecord::kController), kMatrixStack, game::cpu_car(k));
  game::f_0600cad0();
}

}  // namespace kelvarn::test

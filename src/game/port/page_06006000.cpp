// page_06006000.cpp: routines at 0x06006000-0x06006fff.
#include "game/port/page_06006000.h"

#include <algorithm>
#include <utility>

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/course_data.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/half_step_scale.h"
#include "game/port/page_06007000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06014000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06017000.h"
#include "game/race_sound.h"
#include "game/render_hooks.h"
#include "game/sound_requests.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr int32_t kSpeedCap = 0x25097;   // 151703
constexpr int32_t kHalfTurn = 0x3243F;   // 205887, pi
constexpr int32_t kTurn = 0x6487F;       // 411775
constexpr int32_t kPerThousand = 0x418937;  // 2^32 / 1000
constexpr uint32_t kGravityFactor = 0x06006F5C;
constexpr uint32_t kAllWheels = 15;
constexpr int32_t kAirDrag = 124;
constexpr uint32_t kFinished = 8;

int32_t word(uint32_t at) { return int32_t(orv::Machine::instance().read32(at)); }
void put(uint32_t at, int32_t v) { orv::Machine::instance().write32(at, uint32_t(v)); }
void add(uint32_t at, int32_t d) { put(at, wrap_add(word(at), d)); }

// The component of a damping term: sign(a) x a x (a x k) >> 32.
int32_t damping(int32_t a, int32_t k) {
  const int32_t term = orv::fx_mul(a, orv::fx_mul(a, k));
  return a < 0 ? wrap_neg(term) : term;
}

void scale_velocity(uint32_t car, bool with_y, int32_t (*scale)(int32_t, int32_t), int32_t c) {
  for (uint32_t at : {CarRecord::kVx, CarRecord::kVy, CarRecord::kVz})
    if (with_y || at != CarRecord::kVy) put(car + at, scale(c, word(car + at)));
}

}  // namespace


// The game's empty routine: returns at once. Fifteen other guest addresses hold the same code.
void f_0600602c() {}

// ----- car controllers and draw routines -----

namespace {

constexpr uint32_t kCameraMode1 = 0x060AA01A, kCameraMode2 = 0x060AA01E;  // each followed by its view byte
constexpr uint32_t kSignal1 = 0x060AA178, kSignal2 = 0x060AA190;
constexpr uint32_t kStartPhase = 0x060AA180;  // u16: 2 at the go, 6 once the course music started
constexpr uint32_t kGhostDrawCount = 0x060AA182;
constexpr uint32_t kSoundBlock1 = 0x060AA012, kSoundBlock2 = 0x060AA026;
constexpr uint32_t kCameraWord1 = 0x060AA9E8, kCameraWord2 = 0x060AAA9C;
constexpr uint32_t kSectionCounts1 = 0x060AA000, kSectionCounts2 = 0x060AA020;  // two u16 each
constexpr uint32_t kRaceViewFlag = 0x060AFE7C;
constexpr uint32_t kProgressFlags = 0x06040062;
constexpr uint32_t kMovingCopy = 0x060AA02E;
constexpr uint32_t kPositionList = 0x060AFD00;
constexpr uint32_t kRaceResults = 0x060AFE00;
constexpr uint32_t kPauseCursor = 0x060AA821;
constexpr uint32_t kChampionshipFlags = 0x060AA82A;
constexpr uint32_t kSuccessors = 0x06006B40;
constexpr uint32_t kDust = 257;  // both dust lists on
constexpr uint32_t kRacing = 6;

// Routines of other subsystems, reached through the registry.
constexpr uint32_t kCarDraw = 0x060101E8;  // (view, draw kind, car)
constexpr uint32_t kSecondModel = 0x06010680, kSecondModelTwoViews = 0x06010674;  // (car, view)
constexpr uint32_t kSoundUpdate = 0x060163EC, kSoundUpdateOneView = 0x0601633C;

orv::Machine& mach() { return orv::Machine::instance(); }
int32_t s16(uint32_t at) { return orv::sext16(mach().read16(at)); }
uint32_t other_player(uint32_t car) { return car == kPlayerCar1 ? kSecondCar : kPlayerCar1; }

// Replaces a routine word, keeping its CPU bit.
void hand_over(uint32_t car, uint32_t field, uint32_t routine) {
  put(car + field, int32_t((orv::Machine::instance().read32(car + field) & 1) | routine));
}

// A car is drawn from its own camera while its camera mode and view bytes are not both 0.
bool shown(uint32_t camera_mode) { return mach().read16(camera_mode) != 0; }
void draw_car(uint32_t view, uint32_t kind, uint32_t car) { call_guest(kCarDraw, view, kind, car); }

void skid_and_landing(uint32_t car) {
  orv::Machine& m = mach();
  if (s16(car + CarRecord::kMoving) == 0) return;
  if (m.read8(car + CarRecord::kPrevContact) == 0 && m.read8(car + CarRecord::kContact) != 0)
    m.write8(car + CarRecord::kSoundFlags, m.read8(car + CarRecord::kSoundFlags) | 1);
  car_skid_flag(car);
}

// The common running list: pad, view button, step, engine sounds, section, lap check; the
// heading comes after what each controller adds.
void drive(uint32_t car, uint32_t (*view_button)(uint32_t), void (*sounds)(uint32_t)) {
  f_06008568(car);
  view_button(car);
  f_06006c4c(car);
  sounds(car);
  f_06007eac(car);
  f_0601465c(car);
}

void one_view_sounds(uint32_t car) { car_sound_half_step2(car); }
void player1_sounds(uint32_t car) { car_sound_half_step(car, kSoundBlock1); }
void player2_sounds(uint32_t car) { car_sound_half_step(car, kSoundBlock2); }

void one_view_sections(uint32_t car) {
  f_06007d2c(car);
  f_060081b8(car);
  f_0600829c(car);
}

// A car's reset at its start position and the handling of its set-up.
void start_car(uint32_t car, uint32_t start_table, uint32_t place) {
  f_0600609c(car, start_table);
  f_060090fc(car);
  mach().write8(car + CarRecord::kPlace, place);
}

// The two-player lap clock runs while the other car races, on whole steps.
void clock_while_other_races(uint32_t car) {
  if (mach().read8(other_player(car) + CarRecord::kRaceState) == kRacing && is_whole_step()) f_06014dd8(car);
}

struct PlayerView {
  uint32_t (*view_button)(uint32_t);
  void (*sounds)(uint32_t);
  uint32_t camera_mode, signal, signal_draw, camera_word, finish_poses, gap_bit;
  uint32_t section_counts;
};
const PlayerView& player_view(uint32_t car) {
  static const PlayerView kViews[2] = {
      {f_06008604, player1_sounds, kCameraMode1, kSignal1, 0x0601327C, kCameraWord1, kFinishPosesPlayer1, 1,
       kSectionCounts1},
      {f_060085fc, player2_sounds, kCameraMode2, kSignal2, 0x060133B0, kCameraWord2, kFinishPosesPlayer2, 2,
       kSectionCounts2},
  };
  return kViews[car == kPlayerCar1 ? 0 : 1];
}

// Facing sector and the view's sections of a two-player car (player 2's facing from its camera).
void two_view_sections(uint32_t car) {
  if (car == kPlayerCar1) {
    f_06007d2c(car);
    f_060082cc(car);
  } else {
    f_06007d2e(car, kCamera2);
    f_060082e4(car);
  }
}

void first_step_two_players(uint32_t car, uint32_t running, uint32_t start_table, uint32_t place) {
  const PlayerView& v = player_view(car);
  hand_over(car, CarRecord::kController, running);
  start_car(car, start_table, place);
  drive(car, v.view_button, v.sounds);
  clock_while_other_races(car);
  f_06007cf8(car);
  two_view_sections(car);
  call_guest(0x0601BDF8);
  call_guest(0x0601D074, kDust);
}

void running_two_players(uint32_t car) {
  const PlayerView& v = player_view(car);
  drive(car, v.view_button, v.sounds);
  clock_while_other_races(car);
  f_06007cf8(car);
}

void racing_two_players(uint32_t car) {
  const PlayerView& v = player_view(car);
  drive(car, v.view_button, v.sounds);
  if (is_whole_step()) {
    f_06014dd8(car);
    f_06014e34(car);
    f_060145d4(car, v.gap_bit);
  }
  f_06007cf8(car);
  f_06015380(car);
}

// A finished car: no pad, its pose held.
void roll_on(uint32_t car, void (*sounds)(uint32_t)) {
  f_06006c4c(car);
  sounds(car);
  f_06007eac(car);
  f_06007cf8(car);
}

void finished_two_players(uint32_t car) {
  const PlayerView& v = player_view(car);
  mach().write8(v.camera_mode, 2);
  roll_on(car, v.sounds);
}

void finish_two_players(uint32_t car, uint32_t finished, uint32_t draw) {
  const PlayerView& v = player_view(car);
  f_06006530(car);
  put(v.camera_word, 0);
  hand_over(car, CarRecord::kController, finished);
  hand_over(car, CarRecord::kDrawRoutine, draw);
  f_06007ab2(car, v.finish_poses);
  finished_two_players(car);
}

void draw_two_players(uint32_t view, uint32_t car, bool with_model) {
  const PlayerView& v = player_view(car);
  if (with_model) call_guest(kSecondModelTwoViews, car, view);
  if (shown(v.camera_mode)) draw_car(view, 1, car);
  draw_car(view, 1, other_player(car));
  two_view_sections(car);
}

void start_signal_two_players(uint32_t view, uint32_t car) {
  const PlayerView& v = player_view(car);
  call_guest(v.signal_draw, car, v.signal, view);
  draw_two_players(view, car, true);
}

void after_start_two_players(uint32_t view, uint32_t car) {
  orv::Machine& m = mach();
  const bool racing = m.read8(kPlayerCar1 + CarRecord::kRaceState) < 8 && m.read8(kSecondCar + CarRecord::kRaceState) < 8;
  draw_two_players(view, car, racing);
}

void finished_draw_two_players(uint32_t view, uint32_t car) {
  draw_car(view, 1, car);
  draw_car(view, 1, other_player(car));
  two_view_sections(car);
  const uint32_t counts = player_view(car).section_counts;
  mach().write16(counts, 4);
  mach().write16(counts + 2, 4);
}

void common_car_draw(uint32_t view, uint32_t car) {
  if (mach().read8(kRaceViewFlag) != 0) {
    call_guest(kSecondModel, car, view);
    if (shown(kCameraMode1)) draw_car(view, 0, car);
    f_06007d2c(car);
    f_060081b8(car);
  } else {
    draw_car(view, 0, car);
  }
  f_0600829c(car);
}

void copy_car_samples(uint32_t& list, uint32_t car) {
  for (uint32_t at : {CarRecord::kX, CarRecord::kZ, CarRecord::kVx, CarRecord::kVz}) {
    put(list, word(car + at));
    list += 4;
  }
}

}  // namespace

// Engine sounds of the two-player cars: the full update once a 30 Hz step, the engine words and
// the landing and skid flags on the second half of a halved step.
void car_sound_half_step(uint32_t car, uint32_t block) {
  if (is_whole_step()) call_guest(kSoundUpdate, car, block);
  if (second_half() == 0) return;
  skid_and_landing(car);
  write_engine_words(car, car == kPlayerCar1 ? kEngineWords1 : kEngineWords2);
}

void car_sound_half_step2(uint32_t car) {
  if (is_whole_step()) call_guest(kSoundUpdateOneView, car);
  if (second_half() == 0) return;
  if (s16(car + CarRecord::kState) == 2 || s16(car + CarRecord::kMoving) == 2) return;
  engine_sound_params(car);
  skid_and_landing(car);
}

// A scrape: the wall depth, doubled while half-stepping, above 0xAFFF.
void car_skid_flag(uint32_t car) {
  orv::Machine& m = mach();
  int32_t w = word(car + CarRecord::kWallDepth);
  if (half_stepping()) w = wrap_add(w, w);
  if (w > 0xAFFF) m.write8(car + CarRecord::kSoundFlags, m.read8(car + CarRecord::kSoundFlags) | 4);
}

void f_0600600c() { put(kSecondCar + CarRecord::kController, 0x06006078); }

void f_06006014() {
  put(kPlayerCar1 + CarRecord::kController, 0x0600619C);
  put(kPlayerCar1 + CarRecord::kDrawRoutine, 0x06006680);
  put(kSecondCar + CarRecord::kController, 0x060061DD);  // on the second CPU
  put(kSecondCar + CarRecord::kDrawRoutine, 0x060066BD);
}

void f_06006030(uint32_t, uint32_t car) {
  hand_over(car, CarRecord::kController, 0x06006228);
  start_car(car, kStartTable, mach().read8(kStartPlace));
  drive(car, f_06008604, one_view_sounds);
  f_06007cf8(car);
  one_view_sections(car);
  call_guest(0x0601BC94);
  call_guest(0x0601D074, kDust);
}

void f_06006078(uint32_t, uint32_t car) {
  hand_over(car, CarRecord::kController, 0x06006254);
  start_car(car, kStartTable, mach().read8(kStartPlace));
  f_06006254(0, car);
}

// Car reset at the course's entry of a start table.
void f_0600609c(uint32_t car, uint32_t table) {
  orv::Machine& m = mach();
  m.write16(car + CarRecord::kMoving, 0);
  m.write8(car + CarRecord::kRaceState, 4);
  const uint32_t e = table + 4 * uint32_t(s16(kCourseOffset4));
  for (uint32_t i = 0; i < 3; ++i) put(car + CarRecord::kX + 4 * i, word(e + 4 * i));
  put(car + CarRecord::kYaw, word(e + 12));
  put(car + CarRecord::kResetHeading, wrap_neg(word(e + 12)));
  put(car + CarRecord::kMass, 0x03E80000);
  put(car + CarRecord::kPitchInertia, 0x08F40000);
  put(car + CarRecord::kYawInertia, 0x08F40000);
  put(car + CarRecord::kRollInertia, 0x04B00000);
  for (uint32_t i = 0; i < 4; ++i) put(car + CarRecord::kCompression + 4 * i, 0x33333);
  put(car + CarRecord::kForceScale, m.read8(car + CarRecord::kSetupKind) == 2 ? 0x039670B2 : 0x02DEC08F);
  put(0x060AA100, 0x02DEC08F);
  put(0x060AA16C, 0x03840000);
  put(0x060AA170, 0x0048D15A);
  put(0x060AA174, 0x03BAEDFE);
  put(car + CarRecord::kRpm, 0x03200000);
}

void f_0600619c(uint32_t, uint32_t car) { first_step_two_players(car, 0x06006274, kStartTablePlayer1, 1); }
void f_060061dc(uint32_t, uint32_t car) { first_step_two_players(car, 0x060062B4, kStartTablePlayer2, 2); }

void f_06006214() { call_guest(s16(kGameMode) == 0 ? 0x0600C664 : 0x0600C824); }

void f_06006228(uint32_t, uint32_t car) {
  drive(car, f_06008604, one_view_sounds);
  f_06007cf8(car);
}

void f_06006254(uint32_t, uint32_t car) {
  f_06008568(car);
  f_06006c4c(car);
  f_06007eac(car);
  f_06014b4c(car);
  f_06007cf8(car);
}

void f_06006274(uint32_t, uint32_t car) { running_two_players(car); }
void f_060062b4(uint32_t, uint32_t car) { running_two_players(car); }

// Racing, one view: the clocks and the countdown run once a 30 Hz step unless replaying.
void f_060062f4(uint32_t, uint32_t car) {
  drive(car, f_06008604, one_view_sounds);
  if (s16(car + CarRecord::kState) != 2 && is_whole_step()) {
    f_06014ddc(car);
    f_06014e34(car);
    f_0601459c(car);
  }
  f_06007cf8(car);
  f_06015380(car);
}

void f_06006360(uint32_t, uint32_t car) { racing_two_players(car); }
void f_060063a8(uint32_t, uint32_t car) { racing_two_players(car); }

// A stopped car: the word its own split list starts at is cleared; it only rolls on the ground.
void f_060063f0(uint32_t, uint32_t car) {
  put(mach().read32(car + CarRecord::kRaceTimes + RaceTimes::kSplitStart), 0);
  f_06007eac(car);
  f_06007cf8(car);
}

void f_0600640c(uint32_t, uint32_t car) {
  orv::Machine& m = mach();
  const uint32_t block = car + CarRecord::kRaceTimes;
  m.write16(car + CarRecord::kMoving, 2);
  if (s16(car + CarRecord::kState) != 2) {
    f_06014f58(car);
    put(block + RaceTimes::kLapStart, word(block + RaceTimes::kRaceTime));
    f_06014ce8(car, block, uint32_t(lap_index(car)));
    if (s16(kGameMode) == 4) {
      call_guest(0x06011CDC, block);
      call_guest(0x060121BE, car, uint32_t(lap_index(car)));
    }
    m.write8(block + RaceTimes::kBestLap, 0);
  }
  put(kCameraWord1, 0);
  hand_over(car, CarRecord::kController, 0x06006470);
  hand_over(car, CarRecord::kDrawRoutine, 0x060068E0);
  f_06007ab0(car);
  f_06006470(0, car);
}

void f_06006470(uint32_t, uint32_t car) {
  mach().write8(kCameraMode1, 2);
  roll_on(car, one_view_sounds);
}

void f_06006490(uint32_t, uint32_t car) { finish_two_players(car, 0x060064BE, 0x06006920); }
void f_060064be(uint32_t, uint32_t car) { finished_two_players(car); }
void f_060064e0(uint32_t, uint32_t car) { finish_two_players(car, 0x0600650E, 0x06006954); }
void f_0600650e(uint32_t, uint32_t car) { finished_two_players(car); }

void f_06006530(uint32_t car) {
  const uint32_t block = car + CarRecord::kRaceTimes;
  mach().write16(car + CarRecord::kMoving, 2);
  f_06014f58(car);
  put(block + RaceTimes::kLapStart, word(block + RaceTimes::kRaceTime));
  f_06014ce8(car, block, uint32_t(lap_index(car)));
  mach().write8(block + RaceTimes::kBestLap, 0);
}

void f_06006638(uint32_t view, uint32_t car) {
  call_guest(0x0601310C, car, kSignal1, view);
  call_guest(kSecondModel, car, view);
  if (shown(kCameraMode1)) draw_car(view, 0, car);
  one_view_sections(car);
}

void f_06006668(uint32_t, uint32_t) { one_view_sections(kPlayerCar1); }

void f_06006680(uint32_t view, uint32_t car) { start_signal_two_players(view, car); }
void f_060066bc(uint32_t view, uint32_t car) { start_signal_two_players(view, car); }

void f_060066f8(uint32_t view, uint32_t car) {
  call_guest(0x06013E50, car, kSignal1);
  draw_car(view, 0, car);
  f_0600829c(car);
}

void f_06006710(uint32_t view, uint32_t car) {
  call_guest(0x06013F30, car, kSignal1, view);
  common_car_draw(view, car);
}

void f_06006754(uint32_t view, uint32_t car) {
  if (mach().read8(car + CarRecord::kRaceState) < 8) call_guest(kSecondModel, car, view);
  if (shown(kCameraMode1)) draw_car(view, 0, car);
  one_view_sections(car);
}

// The ghost car blinks (draw kind 3 on every other field) unless the progress flags say otherwise.
void f_06006784(uint32_t view, uint32_t car) {
  orv::Machine& m = mach();
  if (m.read8(kProgressFlags) & 8) {
    draw_car(view, 0, car);
    return;
  }
  const uint32_t count = m.read16(kGhostDrawCount);
  m.write16(kGhostDrawCount, count + 1);
  draw_car(view, count % 2 == 0 ? 3 : 0, car);
}

// The ghost's hand-over at the start: it drives at the go and is drawn once the music started.
void f_060067a4() {
  orv::Machine& m = mach();
  if (s16(kSecondCar + CarRecord::kState) != 4) return;
  const uint32_t phase = m.read16(kStartPhase);
  if (phase == 2) {
    put(kSecondCar + CarRecord::kController, 0x06006340);
    m.write16(kSecondCar + CarRecord::kMoving, 1);
  } else if (phase == 6) {
    put(kSecondCar + CarRecord::kDrawRoutine, 0x06006784);
  } else {
    return;
  }
  m.write16(kStartPhase, 4);
}

// Positions and velocities of player car 1 and the eight records after it (0x200 apart).
void f_060067d0() {
  mach().write16(kMovingCopy, mach().read16(kPlayerCar1 + CarRecord::kMoving));
  uint32_t list = kPositionList;
  copy_car_samples(list, kPlayerCar1);
  for (uint32_t k = 0; k < 8; ++k) copy_car_samples(list, kSecondCar + 0x200 * k);
}

void f_0600680c(uint32_t view, uint32_t car) { common_car_draw(view, car); }

void f_06006848(uint32_t view, uint32_t car) {
  draw_car(view, 0, car);
  f_0600829c(car);
}

void f_06006858(uint32_t view, uint32_t car) { after_start_two_players(view, car); }
void f_0600689c(uint32_t view, uint32_t car) { after_start_two_players(view, car); }

void f_060068e0(uint32_t view, uint32_t car) {
  if (s16(car + CarRecord::kState) == 2 || s16(kGameMode) > 2) call_guest(kSecondModel, car, view);
  draw_car(view, 0, car);
  one_view_sections(car);
  mach().write16(kSectionCounts1, 5);
  mach().write16(kSectionCounts1 + 2, 5);
}

void f_06006920(uint32_t view, uint32_t car) { finished_draw_two_players(view, car); }
void f_06006954(uint32_t view, uint32_t car) { finished_draw_two_players(view, car); }

void f_06006988(uint32_t view, uint32_t car) { draw_car(view, 0, car); }

void f_06006990(uint32_t view, uint32_t car) { render_hooks().host_draw_car_out_of_sight(view, car); }

// The end of a race: the next screen from the successor table by mode, course and outcome.
void f_06006a18() {
  orv::Machine& m = mach();
  const uint32_t p1 = kPlayerCar1;
  const uint32_t r = m.read8(p1 + CarRecord::kRaceState);
  const int32_t mode = s16(kGameMode), course = s16(kCourseNumber);
  const bool won = m.read8(p1 + CarRecord::kPlace) == 1;
  uint32_t offset = 4;
  if (mode == 0) {
    const uint32_t flags = m.read8(kChampionshipFlags);
    if (r == kRaceStopped) {
      offset = 20;
      if (course == 3) {
        m.write8(kChampionshipFlags, flags | 1);
        offset = 12;
      }
    } else if (course == 3) {
      if (m.read8(kSetupRow) != 0 && won) m.write8(kProgressFlags, m.read8(kProgressFlags) | 4);
      m.write8(kChampionshipFlags, flags & ~1u);
      offset = 12;
    } else if (course == 2 && (!won || (m.read8(kRaceKind) == 2 && (flags & 1)))) {
      m.write8(kChampionshipFlags, flags | 1);
      offset = 12;
    } else {  // the championship goes on to the next course
      if (course == 2) m.write8(kProgressFlags, m.read8(kProgressFlags) | 2);
      m.write16(kCourseNumber, uint32_t(course + 1));
      put(kModePointer, word(kSuccessors + 8));
      f_06006b58();
      return;
    }
  } else if (mode == 2) {
    offset = r == kRaceStopped ? 20 : 4;
  } else if (mode == 10) {
    m.write8(p1 + CarRecord::kPlace, m.read16(0x060AA868) == 0x200 ? 2 : 1);
    put(kModePointer, word(kSuccessors + 16));
    for (uint32_t car : {kPlayerCar1, kSecondCar})
      if (m.read8(car + CarRecord::kRaceState) == kRaceFinished)
        m.write16(car + CarRecord::kLapIndex, uint32_t(lap_index(car) + 1));
    f_0601753c();
    return;
  }
  f_0601753c();
  put(kModePointer, word(kSuccessors + offset));
  f_06006b58();
}

// The race's results: place, replay end, race time and lap times per course (live races only),
// and the times block copied for the result screens.
void f_06006b58() {
  orv::Machine& m = mach();
  if (m.read8(kRaceKind) != 0) return;
  const int32_t a = s16(kCourseOffset4);
  const uint32_t p1 = kPlayerCar1, block = p1 + CarRecord::kRaceTimes;
  m.write8(kRaceResults + uint32_t(a / 4), m.read8(p1 + CarRecord::kPlace));
  put(kRaceResults + 4 + uint32_t(a), word(block + RaceTimes::kReplayStart));
  put(kRaceResults + 0x14, word(block + RaceTimes::kRaceTime));
  for (uint32_t i = 0; i < 5; ++i) put(kRaceResults + 0x18 + 5 * uint32_t(a) + 4 * i, word(block + RaceTimes::kLapTimes + 4 * i));
  f_06005674(32, block, block + 0x80);
}

void f_06006ba8() {
  mach().write8(kPlayerCar1 + CarRecord::kRaceState, mach().read8(kPauseCursor) == 1 ? kRaceStopped : 12);
  f_06006b58();
}

void f_06006bbc(uint32_t, uint32_t record) { f_06015f6c(record); }

void f_06006bc4(uint32_t, uint32_t record) {
  f_06015f6c(record);
  f_06015fc8();
}

void f_06006bd4(uint32_t, uint32_t record) { f_06015fd4(record); }

void f_06006bdc(uint32_t, uint32_t record) { f_06015f6e(kCamera2, record); }


// One field of a driven car: input, push, predicted pose, wheels over ground and walls,
// suspension and tyre forces, integration, drag and limits.
void f_06006c4c(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  f_0600975c(car);
  put(car + CarRecord::kWheelAngle,
      m.read8(car + CarRecord::kRaceState) == kFinished ? 0 : int32_t(f_06008774(car)));
  f_06007954(car);
  const uint32_t position = car + CarRecord::kPredictedPosition, angles = car + CarRecord::kPredictedAngles;
  for (uint32_t c = 0; c < 12; c += 4) {
    put(position + c, wrap_add(word(car + CarRecord::kX + c), word(car + CarRecord::kVx + c)));
    put(angles + c, wrap_add(word(car + CarRecord::kPitch + c), word(car + CarRecord::kPitchRate + c) >> 4));
  }
  f_06007718(car, m.read32(position), m.read32(position + 4), m.read32(position + 8));
  f_0600760c(car, car + CarRecord::kPredictedWheels, angles, position);
  f_0600760c(car, car + CarRecord::kWheelPositions, car + CarRecord::kPitch, car + CarRecord::kX);
  f_06007080(car);
  f_0600755c(car);
  f_06007304(car);
  // Axle side slips and ground speeds: the two wheels' sum, halved when both touch.
  const uint32_t contact = m.read8(car + CarRecord::kContact);
  for (uint32_t axle = 0; axle < 2; ++axle) {
    const bool both = (contact >> (2 * axle) & 3) == 3;
    for (const auto& [from, to] : {std::pair{CarRecord::kWheelSideSlips, CarRecord::kSideSlip},
                                  std::pair{CarRecord::kWheelGroundSpeeds, CarRecord::kGroundSpeed}}) {
      const int32_t sum = wrap_add(word(car + from + 8 * axle), word(car + from + 8 * axle + 4));
      put(car + to + 4 * axle, both ? sum >> 1 : sum);
    }
  }
  f_0600716c(car);
  const int32_t speed = int32_t(f_06007bac(car + CarRecord::kVx));
  put(car + CarRecord::kSpeed, speed);
  put(car + CarRecord::kSpeedCopy, speed);
  f_06009124(car, car + CarRecord::kForce, car + CarRecord::kTorque);
  f_06007020(car);
  f_06006fa4(car);
  f_06006f60(car);
  int32_t old[3];
  for (uint32_t c = 0; c < 3; ++c) old[c] = word(car + CarRecord::kVx + 4 * c);
  f_06006ee4(car);
  if (m.read8(car + CarRecord::kContact) == 0) add(car + CarRecord::kVy, wrap_neg(half_step(kAirDrag)));
  const bool moving = m.read16(car + CarRecord::kMoving) != 0;
  if (!moving) put(car + CarRecord::kVx, 0), put(car + CarRecord::kVz, 0);
  for (uint32_t c = 0; c < 3; ++c) {
    const int32_t v = word(car + CarRecord::kVx + 4 * c);
    int32_t move = half_step(v);
    // At 60 Hz each half-field adds a quarter of the velocity change.
    if (half_stepping() && moving) move = wrap_add(move, wrap_sub(v, old[c]) >> 2);
    add(car + CarRecord::kX + 4 * c, move);
  }
  f_06006e24(car);
  f_06006dac(car);
  f_06006df4(car);
}

// The speed cap: a velocity longer than 151703 is scaled back to that length.
void f_06006dac(uint32_t car) {
  const int32_t length = int32_t(f_06007bac(car + CarRecord::kVx));
  if (length <= kSpeedCap) return;
  for (uint32_t at : {CarRecord::kVx, CarRecord::kVy, CarRecord::kVz})
    put(car + at, div_saturate(int64_t(word(car + at)) * kSpeedCap, length));
}

// The angle wrap: pitch, yaw and roll kept within a half turn either way.
void f_06006df4(uint32_t car) {
  for (uint32_t at : {CarRecord::kPitch, CarRecord::kYaw, CarRecord::kRoll}) {
    const int32_t a = word(car + at);
    if (a > kHalfTurn) put(car + at, a - kTurn);
    else if (a < -kHalfTurn) put(car + at, a + kTurn);
  }
}

// Drag: against a wall all of the velocity by the depth (the wall part whole on each half step),
// on the ground the record's ground drag on vx and vz, and a stopped car's brake.
void f_06006e24(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t depth = word(car + CarRecord::kWallDepth);
  const uint32_t handling = m.read32(car + CarRecord::kHandling);
  if (depth > 0) {
    const bool course3 = m.read16(kCourseNumber) == 3;
    const int32_t e = course3 ? 0xFD71 : 0xFEF9;
    const int32_t f = orv::fx_mul(depth, course3 ? 0xF000 : word(handling + HandlingRecord::kWallDrag));
    for (uint32_t at : {CarRecord::kVx, CarRecord::kVy, CarRecord::kVz}) {
      const int32_t v = word(car + at);
      if (half_stepping()) {
        put(car + at, apply_half_step_factor(v, std::max<int64_t>(half_step_scale_factor(e) - int64_t(f) * 0x10000, 0)));
      } else {
        put(car + at, orv::fx_mul(v, std::max(wrap_sub(e, f), 0)));
      }
    }
  } else if (m.read8(car + CarRecord::kContact) != 0) {
    scale_velocity(car, false, half_step_scale, word(handling + HandlingRecord::kGroundDrag));
  }
  if (m.read16(car + CarRecord::kMoving) == 2) scale_velocity(car, false, half_step_scale, 0xF700);
}

// Integration: forces (per 1000) and gravity into the velocity, the rates into the angles.
void f_06006ee4(uint32_t car) {
  const uint32_t force = car + CarRecord::kForce;
  const int64_t gravity = int64_t(word(kGravityFactor)) * word(car + CarRecord::kForceScale);
  add(car + CarRecord::kVx, half_step(orv::dmuls_hi(word(force), kPerThousand) >> 4));
  add(car + CarRecord::kVy, half_step(mac_shift(uint64_t(gravity) + mac_term(word(force + 4), kPerThousand), 32) >> 4));
  add(car + CarRecord::kVz, half_step(orv::dmuls_hi(word(force + 8), kPerThousand) >> 4));
  add(car + CarRecord::kPitch, half_step(word(car + CarRecord::kPitchRate) >> 4));
  add(car + CarRecord::kYaw, half_step(word(car + CarRecord::kYawRate) >> 4));
  add(car + CarRecord::kRoll, half_step(word(car + CarRecord::kRollRate) >> 4));
}

// A slow car against a wall turns toward the course direction.
void f_06006f60(uint32_t car) {
  if (word(car + CarRecord::kWallDepth) == 0 || word(car + CarRecord::kSpeed) > 0x17B4) return;
  const uint32_t heading = car + CarRecord::kBodyHeading;
  const int32_t cross = mac_shift(mac_term(word(car + CarRecord::kCourseDirX), word(heading + 8)) -
                                      mac_term(word(car + CarRecord::kCourseDirZ), word(heading)), 12);
  add(car + CarRecord::kYawRate, wrap_neg(half_step(orv::dmuls_hi(cross, 0x30413EB6))));
}

// Pitch and roll settle while a wheel is off the ground; the yaw rate is damped by itself and
// the body slip-angle rate.
void f_06006fa4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read8(car + CarRecord::kContact) != kAllWheels) {
    add(car + CarRecord::kPitch, wrap_neg(half_step(damping(word(car + CarRecord::kPitch), 0x6B85))));
    const int32_t roll = word(car + CarRecord::kRoll);
    if ((roll ^ word(car + CarRecord::kRollRate)) >= 0) {
      const int32_t surface = orv::sext16(m.read16(car + CarRecord::kSurfaceClass));
      add(car + CarRecord::kRoll, wrap_neg(half_step(damping(roll, surface == 6 || surface == 7 ? 0x8000 : 0x13330))));
    }
  }
  const uint32_t handling = m.read32(car + CarRecord::kHandling);
  const int32_t yaw_damping = mac_shift(
      mac_term(word(handling + HandlingRecord::kYawDampingByRate), word(car + CarRecord::kYawRate)) +
          mac_term(word(handling + HandlingRecord::kYawDampingBySlip), word(car + CarRecord::kSlipAngleRate)),
      24);
  add(car + CarRecord::kYawRate, wrap_neg(half_step(yaw_damping)));
}

}  // namespace kelvarn::game

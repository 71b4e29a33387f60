#pragma once
// The race loops' fixture: the frame machinery of FrameTest with the race loops' blank selectors
// ending their waits, and recording stubs in place of every routine the loops, the race frame,
// the race end and the race start reach through the registry. Each call is logged with its
// first three arguments, whole_step and whether it ran as the second CPU.
#include <array>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "frame_fixture.h"
#include "game/frame_words.h"
#include "game/port/page_06015000.h"  // kCamera1, kCamera2
#include "game/sh2_onchip.h"

namespace kelvarn::game {

struct LoopCall {
  uint32_t address, r4, r5, r6;
  bool whole_step = false, second_cpu = false;
  bool operator==(const LoopCall& o) const { return address == o.address && r4 == o.r4 && r5 == o.r5 && r6 == o.r6; }
};
inline std::ostream& operator<<(std::ostream& os, const LoopCall& c) {
  return os << std::hex << c.address << "(" << c.r4 << ", " << c.r5 << ", " << c.r6 << ")";
}
inline LoopCall call(uint32_t address, uint32_t r4 = 0, uint32_t r5 = 0, uint32_t r6 = 0) { return {address, r4, r5, r6}; }

inline std::vector<LoopCall>& loop_log() {
  static std::vector<LoopCall> log;
  return log;
}

template <uint32_t Address>
uint32_t loop_stub(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  loop_log().push_back({Address, r4, r5, r6, m.whole_step, (m.read16(kBcr1) & kBcr1Slave) != 0});
  return 0;
}

// Routine words the tests put into car, camera and backdrop records (no routine lives there).
inline constexpr uint32_t kCar1Controller = 0x06090000, kCar1Draw = 0x06090010;
inline constexpr uint32_t kOtherController = 0x06090020, kOtherDraw = 0x06090030;
inline constexpr uint32_t kCamera1Controller = 0x06090040, kCamera2Controller = 0x06090050;
inline constexpr uint32_t kBackdropHandler = 0x06090060;
inline constexpr uint32_t kCpuController = 0x06009E8C, kCpuFirstStep = 0x0600C958;


inline constexpr uint32_t kBackdrop1 = 0x060AA9F0, kBackdrop2 = 0x060AAAA4;

inline constexpr std::array<uint32_t, 60> kLoopStubs = {
    // loops and race end
    0x06017580, 0x060225DC, 0x06017374, 0x060123F8, 0x06017080, 0x06017548, 0x06006A18, 0x0601753C,
    0x06017514, 0x06006BA8, 0x0601132C, 0x060113DC, 0x0601149C, 0x060114B4, 0x060114D4,
    // race frame
    0x0601864A, 0x06018634, 0x0600FC94, 0x060067A4, 0x060067D0, 0x0600CAD0, 0x0600C628, 0x060084D0,
    0x060079E8, 0x06015224, 0x0601BCB8, 0x0601BE3C, 0x0601D410, 0x060187C0, 0x06018750, 0x06017BAC,
    0x0601D756, 0x0601B284, 0x0601B370,
    // race start
    0x06005560, 0x06005310, 0x06004844, 0x060049B8, 0x060043C0, 0x060059B0, 0x06017418, 0x06016A20,
    0x0601151C, 0x0600553C, 0x06006214, 0x06006668, 0x0600585C, 0x060183D4, 0x060185C0, 0x06018DB4,
    0x06010FB0, 0x06010FD4,
    // record words
    kCar1Controller, kCar1Draw, kOtherController, kOtherDraw, kCamera1Controller, kCamera2Controller,
    kBackdropHandler, kCpuController,
};

template <size_t... I>
constexpr std::array<orv::GuestFunction, sizeof...(I)> make_loop_stubs(std::index_sequence<I...>) {
  return {&loop_stub<kLoopStubs[I]>...};
}

class RaceLoopTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    for (uint8_t selector : {0x24, 0x26, 0x30, 0x32, 0x28, 0x04}) blank_in_state(selector, 0x06004D4C);
    blank_out_state(4, 0x06005198);
    static constexpr auto stubs = make_loop_stubs(std::make_index_sequence<kLoopStubs.size()>{});
    for (size_t i = 0; i < stubs.size(); ++i) m.add_handler(kLoopStubs[i], stubs[i], "stub");
    loop_log().clear();
  }

  // The calls of one address, in order.
  static std::vector<LoopCall> calls_to(uint32_t address) {
    std::vector<LoopCall> out;
    for (const LoopCall& c : loop_log())
      if (c.address == address) out.push_back(c);
    return out;
  }
  static std::vector<uint32_t> addresses() {
    std::vector<uint32_t> out;
    for (const LoopCall& c : loop_log()) out.push_back(c.address);
    return out;
  }

  // The game's race tables as the tests need them.
  void mode_kind(uint16_t game_mode, uint16_t entry) { m.write16(0x06005B84 + game_mode, entry); }
  void one_player_state(uint8_t state, uint32_t target) { m.write16(0x060112A8 + state, uint16_t(target - 0x0601118E)); }
  void two_player_state(uint8_t state, uint32_t target) { m.write16(0x06011164 + state, uint16_t(target - 0x06011120)); }
  void race_end_case(uint16_t game_mode, uint32_t target) { m.write16(0x06011200 + game_mode, uint16_t(target - 0x06011200)); }
  void start_kind(uint16_t game_mode, uint32_t target) { m.write16(0x06010FF4 + game_mode, uint16_t(target - 0x06010FF2)); }
};

}  // namespace kelvarn::game

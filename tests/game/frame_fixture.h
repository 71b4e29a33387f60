#pragma once
// A small synthetic game around the real frame machinery: a fresh Machine with its devices and
// BIOS, every routine registered, the blank handlers installed and unmasked, the game's two
// blank-state jump tables written into the code image, and recording stubs in place of the
// routines of other subsystems that have no port yet.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "game/lom_file_system.h"
#include "game/port_registry.h"
#include "machine/bios.h"
#include "port_test_support.h"
#include "support/game_disc.h"

namespace kelvarn::game {

// A small data disc for the file system: the game's file loads find nothing on it.
inline test::MemoryDisc& frame_test_disc() {
  static const std::unique_ptr<test::MemoryDisc> disc = [] {
    std::string error;
    auto d = test::make_memory_disc({{"README.TXT", {'h', 'i'}}}, {}, error);
    if (!d) ADD_FAILURE() << error;
    return d;
  }();
  return *disc;
}

// Routines of other subsystems that the entry, the waits and the set-up routines call.
inline constexpr std::array<uint32_t, 20> kForeignRoutines = {
    0x06005E44, 0x06005E74, 0x06005EC4, 0x06009938,
    0x060130E4, 0x06016B74, 0x06017080, 0x060170C4, 0x06017514,
    0x0601798C, 0x060179E0, 0x06017A2E, 0x0601A7F4, 0x0601AB6C, 0x0601F3AC, 0x0601F844,
    0x0602C6C0, 0x0602D4D4, 0x0602FBF8, 0x0603125A,
};

// The sound stream's per-field step stays a stub although it is ported: the frame tests count
// its calls, and it needs the stream state the game's entry sets up.
inline constexpr uint32_t kCountedStreamStep = 0x060170C4;

// The calls the stubs have seen, oldest first.
inline std::vector<uint32_t>& stub_calls() {
  static std::vector<uint32_t> calls;
  return calls;
}

template <uint32_t Address>
uint32_t recording_stub(uint32_t, uint32_t, uint32_t, uint32_t) {
  stub_calls().push_back(Address);
  return 0;
}

template <size_t... I>
constexpr std::array<orv::GuestFunction, sizeof...(I)> make_recording_stubs(std::index_sequence<I...>) {
  return {&recording_stub<kForeignRoutines[I]>...};
}

inline constexpr uint32_t kBlankInTable = 0x06004D18, kBlankInBase = 0x06004D04;
inline constexpr uint32_t kBlankOutTable = 0x0600518C, kBlankOutBase = 0x06005166;

class FrameTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    orv::install_bios(m);
    register_port_handlers(m);
    attach_disc(frame_test_disc().source, *frame_test_disc().files);
    static constexpr auto stubs = make_recording_stubs(std::make_index_sequence<kForeignRoutines.size()>{});
    for (size_t i = 0; i < stubs.size(); ++i)
      if (row_pending(kForeignRoutines[i]) || kForeignRoutines[i] == kCountedStreamStep)
        m.add_handler(kForeignRoutines[i], stubs[i], "stub");
    stub_calls().clear();
    blank_in_state(2, 0x06004D4C);   // the wait is over
    blank_out_state(2, 0x06005198);  // the blank-out wait is over
    m.vectors[orv::kVectorVblankIn] = 0x06004CE4;
    m.vectors[orv::kVectorVblankOut] = 0x06005148;
    m.jov_mask = 0xFFFFFF7C;
    // Jov level 0 as the display set-up leaves it: the command table into KEX1 video RAM.
    m.write32(0x25FE0000, 0x060C0000);
    m.write32(0x25FE0004, 0x25C00000);
    m.write32(0x25FE0008, 0xD000);
    m.write32(0x25FE000C, 0x101);
    m.write32(0x25FE0014, 7);
  }

  // The state routine that a selector leads to, written into the game's jump tables.
  void blank_in_state(uint8_t selector, uint32_t routine) {
    m.write16(kBlankInTable + selector, routine - kBlankInBase);
  }
  void blank_out_state(uint8_t selector, uint32_t routine) {
    m.write16(kBlankOutTable + selector, routine - kBlankOutBase);
  }

  static bool row_pending(uint32_t address) {
    for (const PortRow& row : port_table())
      if (row.address == address) return row.status != PortStatus::ported;
    return true;
  }

  static size_t calls_of(uint32_t address) {
    size_t n = 0;
    for (uint32_t a : stub_calls()) n += a == address;
    return n;
  }
};

}  // namespace kelvarn::game

#pragma once
// The frame fixture for the screens: blank-state entries for the screens' waits, recording stubs
// that keep every argument for the routines of other subsystems (ported or not), a pad script
// fed through the Machine's pads once a field, a cell diff and writers of synthetic guest data.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "frame_fixture.h"
#include "game/frame_words.h"
#include "game/port/page_06005000.h"
#include "machine/fatal.h"
#include "machine/machine.h"

namespace kelvarn::game {

// A call a recording stub has seen: its address and r4-r7.
struct ScreenCall {
  uint32_t address;
  std::array<uint32_t, 4> args;
};

inline std::vector<ScreenCall>& screen_calls() {
  static std::vector<ScreenCall> calls;
  return calls;
}

// Routines of other subsystems the screens call: sounds, geometry, sprites, models, graphics sets.
inline constexpr std::array<uint32_t, 24> kScreenForeign = {
    0x06016F3C, 0x06016FBC, 0x060173AC, 0x06017580, 0x06017D18, 0x06017DD0, 0x06017F76, 0x06017FC2,
    0x06018058, 0x06018360, 0x060183D4, 0x06018634, 0x0601864A, 0x060186E4, 0x060189B8, 0x0601A750,
    0x0601ABA2, 0x0601ADD8, 0x0601B284, 0x0602EF68, 0x060104F4, 0x060104FC, 0x0601F6E0, 0x0600F354,
};

template <uint32_t Address>
uint32_t keeping_stub(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  screen_calls().push_back({Address, {r4, r5, r6, r7}});
  return 0;
}

template <size_t... I>
constexpr std::array<orv::GuestFunction, sizeof...(I)> make_keeping_stubs(std::index_sequence<I...>) {
  return {&keeping_stub<kScreenForeign[I]>...};
}

class ScreenTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    static constexpr auto stubs = make_keeping_stubs(std::make_index_sequence<kScreenForeign.size()>{});
    for (size_t i = 0; i < stubs.size(); ++i) m.add_handler(kScreenForeign[i], stubs[i], "stub");
    screen_calls().clear();
    // The screens' waits (selectors 46, 38, 4) and frame words (0x0E04, 0x2404, 0x0202) end in
    // the field they are posted.
    for (uint8_t selector : {46, 38, 4, 0x0E, 0x24, 0x02}) blank_in_state(selector, 0x06004D4C);
    for (uint8_t selector : {4, 2}) blank_out_state(selector, 0x06005198);
  }

  // Replaces a recording stub with a test's own handler.
  void stub(uint32_t address, orv::GuestFunction fn) { m.add_handler(address, fn, "test stub"); }

  // The arguments of every call of an address, oldest first.
  static std::vector<std::array<uint32_t, 4>> calls_to(uint32_t address) {
    std::vector<std::array<uint32_t, 4>> out;
    for (const ScreenCall& c : screen_calls())
      if (c.address == address) out.push_back(c.args);
    return out;
  }

  // The sound requests queued, oldest first.
  static std::vector<uint32_t> sounds() {
    std::vector<uint32_t> out;
    for (const auto& a : calls_to(0x06016FBC)) out.push_back(a[0]);
    return out;
  }

  // A pad script: the pad word of port 1 and port 2 for each field from now on (the last one
  // held after the script ends). Each field, while the blank handlers read the pads (bit 0 of
  // scene_flags), the game's own pad read takes them into pad_held and pad_pressed.
  void pad_script(std::vector<std::pair<uint16_t, uint16_t>> fields) {
    script_ = std::move(fields);
    next_ = 0;
    m.per_field_hook = [this](orv::Machine& mm) {
      if (script_.empty()) return;
      const auto& p = script_[next_ < script_.size() ? next_ : script_.size() - 1];
      ++next_;
      mm.pads = {p.first, p.second};
      if (mm.read8(kSceneFlags) & kScenePads) f_06005a18();
    };
  }

  // Runs a screen for at most the given fields; true when it returned by itself. A fatal error
  // fails the test with its message.
  bool run_screen(uint32_t fields, void (*screen)()) {
    m.field_limit = m.field + fields;
    try {
      screen();
    } catch (const orv::Machine::StopRun&) {
      return false;
    } catch (const orv::FatalError& e) {
      ADD_FAILURE() << e.message;
      return false;
    }
    return true;
  }

  // Fills [from, from + bytes) with a sentinel, so a diff shows exactly the cells written.
  void sentinel(uint32_t from, uint32_t bytes, uint8_t value = 0xA5) {
    for (uint32_t i = 0; i < bytes; ++i) m.write8(from + i, value);
  }
  // The addresses of the 16-bit (or 32-bit) cells in the range that no longer hold the sentinel.
  std::vector<uint32_t> changed_cells(uint32_t from, uint32_t bytes, uint32_t cell, uint8_t value = 0xA5) {
    std::vector<uint32_t> out;
    for (uint32_t a = from; a < from + bytes; a += cell) {
      bool same = true;
      for (uint32_t i = 0; i < cell; ++i) same = same && m.read8(a + i) == value;
      if (!same) out.push_back(a);
    }
    return out;
  }

  // A guest switch's table entry for a case word: the signed 16-bit displacement of the target
  // from the switch's base, at table + case word (as jump_target reads it).
  void jump_table_entry(uint32_t table, uint32_t case_word, uint32_t base, uint32_t target) {
    m.write16(table + case_word, target - base);
  }
  // A guest table of 32-bit entries (routine addresses, sprite descriptors, positions).
  void write_longs(uint32_t at, std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) {
      m.write32(at, v);
      at += 4;
    }
  }
  void write_words(uint32_t at, std::initializer_list<uint16_t> values) {
    for (uint16_t v : values) {
      m.write16(at, v);
      at += 2;
    }
  }
  // A PlacementList: the count, then {source offset, destination, third argument} per entry.
  void placement_list(uint32_t at, std::initializer_list<std::array<uint32_t, 3>> entries) {
    m.write32(at, uint32_t(entries.size()));
    at += 4;
    for (const auto& e : entries) {
      write_longs(at, {e[0], e[1], e[2]});
      at += 12;
    }
  }
  // A cell block: width, height, then the cells row by row (16-bit or 32-bit).
  void cell_block(uint32_t at, uint16_t w, uint16_t h, uint32_t first_cell, uint32_t cell_bytes) {
    m.write16(at, w);
    m.write16(at + 2, h);
    for (uint32_t i = 0; i < uint32_t(w) * h; ++i) {
      if (cell_bytes == 2) m.write16(at + 4 + 2 * i, first_cell + i);
      else m.write32(at + 4 + 4 * i, first_cell + i);
    }
  }

 private:
  std::vector<std::pair<uint16_t, uint16_t>> script_;
  size_t next_ = 0;
};

}  // namespace kelvarn::game

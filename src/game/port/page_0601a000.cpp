// page_0601a000.cpp: routines at 0x0601a000-0x0601afff.
#include "game/port/page_0601a000.h"

#include <string>

#include "game/call_guest.h"
#include "game/geometry_records.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/sh2_onchip.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kKex1Vram = 0x25C00000;
constexpr uint32_t kKex1VramEnd = 0x25C80000;
constexpr uint32_t kGreyTables = 0x25C10000;
constexpr uint32_t kLightLength = 0x100000;  // 16.0: the light vector's length before turning

// A graphics list's entries: an address with the kind in the low two bits, up to -1.
constexpr uint32_t kListEnd = 0xFFFFFFFF;

// Texture table: u16 entry count, u16, u16 texture base and u16 colour base last applied, then
// 8-byte TextureEntry records whose +2 colour and +4 source words are relative to those bases.
struct TextureTable {
  static constexpr uint32_t kCount = 0;
  static constexpr uint32_t kBases = 4;  // u32: both bases
  static constexpr uint32_t kTextureBase = 4;
  static constexpr uint32_t kColourBase = 6;
  static constexpr uint32_t kEntries = 8;
  static constexpr uint32_t kEntrySize = 8;
  static constexpr uint32_t kEntryColour = 2;
  static constexpr uint32_t kEntrySource = 4;
};

// Adds a 16-bit amount to the colour and source words of every entry.
void shift_texture_entries(uint32_t table, uint32_t colour, uint32_t texture) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t n = m.read16(table + TextureTable::kCount);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = table + TextureTable::kEntries + TextureTable::kEntrySize * i;
    m.write16(e + TextureTable::kEntrySource, m.read16(e + TextureTable::kEntrySource) + texture);
    m.write16(e + TextureTable::kEntryColour, m.read16(e + TextureTable::kEntryColour) + colour);
  }
}

// Copies a block (u32 byte length, then the data) at address + bias to KEX1 video RAM at the
// slot and advances the slot past it; returns the new slot as an offset / 8.
uint32_t copy_block(uint32_t routine, uint32_t address, uint32_t bias, uint32_t slot) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t block = address + bias;
  const uint32_t length = m.read32(block);
  const uint32_t words = length >> 2;
  const uint32_t destination = kKex1Vram + 8 * m.read16(slot);
  // deviation: the guest copy would run over the frame buffer and wrap the 16-bit slot.
  if (uint64_t(destination) + 4ull * words > kKex1VramEnd)
    raise_port_fatal(routine, "block of " + std::to_string(length) + " bytes past the end of KEX1 video RAM");
  // deviation: a count of 0 would make the DMA unit move 2^24 longs; under 4 bytes copies nothing.
  if (words != 0) f_0601d644(block + 4, destination, words);
  const uint32_t end = words != 0 ? m.read32(kDar0) : destination;
  m.write16(slot, end >> 3);
  return (end - kKex1Vram) >> 3;
}

// A set's load list, run through the registry.
void run_load_list(uint32_t list) { call_guest(kLoadList, list); }

// Writes the set's marker and says whether it was already there.
bool mark_loaded(uint32_t marker_address, uint32_t marker) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t old = m.read32(marker_address);
  m.write32(marker_address, marker);
  return old == marker;
}

// The course set: its marker, load list of the course's entry in the tables given.
void load_course_set(uint32_t markers, uint32_t load_lists) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t o = uint32_t(orv::sext16(m.read16(kCourseOffset)));
  const uint32_t marker = m.read32(markers + o);
  if (m.read32(kSet2Marker) == marker) return;
  m.write32(kSet2Marker, marker);
  run_load_list(m.read32(load_lists + o));
}

constexpr uint32_t kObj = 0x4F424A20;   // "OBJ "
constexpr uint32_t kObj2 = 0x4F424A32;  // "OBJ2"
constexpr uint32_t kName = 0x4E414D45;  // "NAME"
constexpr uint32_t kSele = 0x53454C45;  // "SELE"
constexpr uint32_t kEnd = 0x454E4420;   // "END "
constexpr uint32_t kObjectSlots = 0x30002100;
constexpr uint32_t kCourse0Slots = 0xF8002EC0;
constexpr uint32_t kScreenSetSlots = 0x76002A00;

// A set-2 screen set: load list, slots and graphics list unless its marker is there.
void load_screen_set(uint32_t marker, uint32_t load_list, uint32_t graphics, uint32_t bias) {
  if (mark_loaded(kSet2Marker, marker)) return;
  run_load_list(load_list);
  orv::Machine::instance().write32(kTextureSlot, kScreenSetSlots);
  f_0601a808(graphics, bias);
}

}  // namespace

// Sets the running CPU's light vector to (0, 0, 16 x value); returns its address.
uint32_t f_0601a6ec(uint32_t value) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t light = running_light_vector();
  m.write32(light + Vector3::kX, 0);
  m.write32(light + Vector3::kY, 0);
  m.write32(light + Vector3::kZ, value << 4);
  return light;
}

// Turns the running CPU's light vector by the rotation part of m.
void f_0601a718(uint32_t m) {
  orv::Machine& mm = orv::Machine::instance();
  const uint32_t light = running_light_vector();
  const PortStackFrame frame(Vector3::kSize);
  for (uint32_t i = 0; i < Vector3::kSize; i += 4) mm.write32(frame.address() + i, mm.read32(light + i));
  f_0601b9c4(m, frame.address(), light);
}

// Sets the light vector to (0, 0, 16.0) turned about z, y and x by turn-unit angles; leaves that
// rotation in slot 0 of the running CPU's matrix stack.
void f_0601a750(uint32_t ax, uint32_t ay, uint32_t az) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t light = running_light_vector();
  m.write32(light + Vector3::kX, 0);
  m.write32(light + Vector3::kY, 0);
  m.write32(light + Vector3::kZ, kLightLength);
  const uint32_t slot0 = f_06017d18();
  f_06018012(slot0, az);
  f_06017fc2(slot0, ay);
  f_06017f76(slot0, ax);
  f_0601a718(slot0);
}

// Writes the 32 grey gouraud tables: table k holds the colour k x 0x0421 four times.
void f_0601a7d4() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t k = 0; k < 32; ++k) {
    m.write32(kGreyTables + 8 * k, k * 0x04210421);
    m.write32(kGreyTables + 8 * k + 4, k * 0x04210421);
  }
}

// Forgets every loaded set: clears the four marker longs.
void f_0601a7f4() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 16; i += 4) m.write32(kSet1Marker + i, 0);
}

// Walks a graphics list: kind 0 relocates a texture table, kinds 1 and 2 copy a block at
// address + bias to the texture or the colour slot.
void f_0601a808(uint32_t list, uint32_t bias) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t at = list;; at += 4) {
    const uint32_t entry = m.read32(at);
    if (entry == kListEnd) return;
    const uint32_t address = entry & ~3u;
    switch (entry & 3) {
      case 0: f_0601a836(address); break;
      case 1: f_0601a894(address, bias); break;
      case 2: f_0601a8c6(address, bias); break;
      default:
        // The guest's kind-3 case jumps into the relocation routine's first instruction.
        raise_port_fatal(0x0601a808, "graphics list entry of kind 3");
    }
  }
}

// Relocates a texture table to the current slots: takes off the bases applied before, then adds
// the slots and records them as the applied bases.
void f_0601a836(uint32_t table) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read32(table + TextureTable::kBases) != 0) {
    shift_texture_entries(table, 0u - m.read16(table + TextureTable::kColourBase),
                          0u - m.read16(table + TextureTable::kTextureBase));
    m.write32(table + TextureTable::kBases, 0);
  }
  const uint32_t texture = m.read16(kTextureSlot), colour = m.read16(kColourSlot);
  m.write16(table + TextureTable::kTextureBase, texture);
  m.write16(table + TextureTable::kColourBase, colour);
  shift_texture_entries(table, colour, texture);
}

// Copies a block to the texture slot.
uint32_t f_0601a894(uint32_t address, uint32_t bias) { return copy_block(0x0601a894, address, bias, kTextureSlot); }

// Copies a block to the colour slot.
uint32_t f_0601a8c6(uint32_t address, uint32_t bias) { return copy_block(0x0601a8c6, address, bias, kColourSlot); }

// Loads the current course's set with the first course tables, unless it is loaded.
void f_0601a8f8() { load_course_set(0x0601A970, 0x0601A998); }

// The same with the second course tables.
void f_0601aa18() { load_course_set(0x0601AA90, 0x0601AAEC); }

// The object sets for the game mode: the two-player sets in mode 10, else "OBJ ", the course set
// and, on course 0, the course-0 set.
void f_0601ab6c() {
  if (orv::sext16(orv::Machine::instance().read16(kGameMode)) == 10) {
    f_0601aa18();
    f_0601ac18();
    return;
  }
  f_0601aba2();
  f_0601a8f8();
  f_0601ad14();
}

// Loads the "OBJ " set unless it is loaded.
void f_0601aba2() {
  if (mark_loaded(kSet1Marker, kObj)) return;
  run_load_list(0x0601ABFC);
  orv::Machine::instance().write32(kTextureSlot, kObjectSlots);
  f_0601a808(0x0601AF8C, 0xFDEE0000);
}

// Loads the "OBJ2" sets, always.
void f_0601ac18() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kSet1Marker, kObj2);
  run_load_list(0x0601AC90);
  m.write32(kTextureSlot, kObjectSlots);
  f_0601a808(0x0601ACAC, 0xFDEE0000);
  f_0601a808(0x0601ACEC, 0xFD3A0000);
}

// Loads the course-0 set when the course is 0.
void f_0601ad14() {
  orv::Machine& m = orv::Machine::instance();
  if (m.read16(kCourseWord) != 0) return;
  run_load_list(0x0601AD68);
  m.write32(kTextureSlot, kCourse0Slots);
  f_0601a808(0x0601AFFC, 0xFDE68000);
}

// Loads the "NAME" set unless it is loaded; its files need no placing.
void f_0601ad84() {
  if (mark_loaded(kSet2Marker, kName)) return;
  run_load_list(0x0601ADBC);
}

// Loads the "SELE" set unless it is loaded.
void f_0601add8() { load_screen_set(kSele, 0x0601AE30, 0x0601B00C, 0xFD8B0000); }

// Loads the "END " set unless it is loaded.
void f_0601ae4c() { load_screen_set(kEnd, 0x0601AF70, 0x0601B064, 0xFD850000); }

}  // namespace kelvarn::game

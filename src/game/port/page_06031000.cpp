// page_06031000.cpp: routines at 0x06031000-0x06031fff.
#include "game/port/page_06031000.h"

#include "game/port/page_0601d000.h"
#include "game/port/page_0602c000.h"
#include "game/port/page_0602e000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

struct GlyphCells {
  uint32_t cell_bytes, top, bottom;  // bottom: the first cell of the row below
};
constexpr GlyphCells kNarrow = {2, 270, 378};
constexpr GlyphCells kWide = {4, 0x00400938, 0x004009A4};

uint32_t write_letter(const GlyphCells& g, uint32_t cells, uint32_t letter) {
  if (letter == 0) return cells;
  orv::Machine& m = machine();
  const uint32_t row = 64 * g.cell_bytes;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t top = 4 * letter + g.top + 2 * i, bottom = 4 * letter + g.bottom + 2 * i;
    if (g.cell_bytes == 2) {
      m.write16(cells + 2 * i, top);
      m.write16(cells + row + 2 * i, bottom);
    } else {
      m.write32(cells + 4 * i, top);
      m.write32(cells + row + 4 * i, bottom);
    }
  }
  return cells + 2 * g.cell_bytes;
}

uint32_t write_letters(const GlyphCells& g, uint32_t cells, uint32_t info) {
  for (uint32_t shift : {16u, 8u, 0u}) cells = write_letter(g, cells, (info >> shift) & 0xFF);
  return cells;
}

constexpr uint32_t kGameMode = 0x060AA860;  // s16
constexpr uint32_t kChampionshipList = 0x060AA80C, kEntryPageList = 0x06042A3A;
constexpr uint32_t kView = 0x060A8CF0;
constexpr uint32_t kScrollA = 0x060AA876, kScrollB = 0x060AA87A;
constexpr uint32_t kUnderTenMinutes = 0x00100000;

bool championship() { return machine().read16(kGameMode) == 0; }
bool transmission_bit(uint32_t info) { return (info >> 24 & 1) != 0; }
bool car_bits(uint32_t info) { return (info >> 28 & 3) != 0; }

// Where a best-time row puts its time, letters and marks, in 16-bit or 32-bit cells. The time
// moves on one cell for a time under ten minutes in the championship with the long list.
struct RowLayout {
  const GlyphCells& letters;
  void (*fill)(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows);
  uint32_t long_list, long_value;  // the option byte and its value that shift the time
  uint32_t time_at, shifted_time_at, digit_writer, letters_at;
  uint32_t transmission_at, with_transmission, without_transmission;
  uint32_t car_at, with_car, without_car;
};

void fill_wide(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows) { f_0602ef4a(value, cells, count, rows); }

constexpr RowLayout kScreenRow = {
    kNarrow, f_0602ef2e, kChampionshipList, 3, 26, 28, 0x0602CBA4, 10, 56, 14, 2, 44, 4146, 4122};
constexpr RowLayout kEntryPageRow = {
    kWide, fill_wide, kEntryPageList, 1, 52, 56, 0x0602CBBA, 20, 112, 0x00300900, 0x003008F4, 88, 0x00300924, 0x0030090C};

void draw_row(const RowLayout& row, uint32_t entry, uint32_t cells) {
  orv::Machine& m = machine();
  const uint32_t time = m.read32(entry), info = m.read32(entry + 4);
  const bool shifted = championship() && m.read8(row.long_list) == row.long_value && time < kUnderTenMinutes;
  f_0602caf8(cells + (shifted ? row.shifted_time_at : row.time_at), time, row.digit_writer);
  write_letters(row.letters, cells + row.letters_at, info);
  row.fill(transmission_bit(info) ? row.with_transmission : row.without_transmission, cells + row.transmission_at, 3,
           2);
  row.fill(car_bits(info) ? row.with_car : row.without_car, cells + row.car_at, 6, 2);
}

}  // namespace

void f_0603106c(uint32_t value) {
  constexpr uint32_t kPictureBase = 0x060A8CC8, kDigitCells = 0x0283E970;
  const uint32_t digits = orv::add32(machine().read32(kPictureBase), kDigitCells);
  f_0601d93c(digits + 18 * (value >> 4 & 0xF), 0x25E390CA, 0x1000, 3, 3);
  f_0601d93c(digits + 18 * (value & 0xF), 0x25E390D0, 0x1000, 3, 3);
}

void draw_best_times_rows(uint32_t list) {
  orv::Machine& m = machine();
  m.write16(kScrollA, 0xFF80);
  m.write16(kScrollB, 0xFF80);
  const uint32_t rows = championship() ? 16 : 8;
  uint32_t place = 0;
  for (uint32_t i = 0; i < rows; ++i, list += 8) {
    place = table_place(list, i, place);
    f_06031144(list, 0x25E3C48E + 256 * i, place);
  }
}

void f_060310d4() { draw_best_times_rows(kView); }
void f_06031134() { draw_best_times_rows(f_0602c9e8(0)); }

uint32_t f_06031144(uint32_t entry, uint32_t cells, uint32_t place) {
  if (int32_t(place) >= 0) f_0602cbd8(cells, place);
  draw_row(kScreenRow, entry, cells);
  return entry + 8;
}

uint32_t f_0603125a() {
  orv::Machine& m = machine();
  for (uint32_t layer : {0x25E2C000u, 0x25E2E000u}) {
    f_0602ef4a(0x00300A44, layer + 0x238, 16, 4);
    f_0602ef4a(0x00300B84, layer + 0x718, 31, 2);
  }
  uint32_t list = m.read8(kEntryPageList) == 1 ? 0x06041320 : 0x06041220;
  uint32_t place = 0;
  for (uint32_t i = 0; i < 16; ++i, list += 8) {
    place = table_place(list, i, place);
    // The second eight rows sit lower, past the gap of the table's middle.
    f_06031314(list, 0x25E2C91C + 512 * i + (i >= 8 ? 4608 - 512 : 0), place);
  }
  return 9;
}

void f_06031314(uint32_t entry, uint32_t cells, uint32_t place) {
  f_0602cc0a(cells, place);
  draw_row(kEntryPageRow, entry, cells);
}

uint32_t f_0603120c(uint32_t cells, uint32_t info) { return write_letters(kNarrow, cells, info); }
uint32_t f_06031230(uint32_t cells, uint32_t letter) { return write_letter(kNarrow, cells, letter); }
void f_060313e4(uint32_t cells, uint32_t info) { write_letters(kWide, cells, info); }
void f_06031408(uint32_t cells, uint32_t letter) { write_letter(kWide, cells, letter); }

}  // namespace kelvarn::game

#include "game/peripheral_library.h"

#include "game/clock_record.h"
#include "machine/machine.h"
#include "machine/state_value.h"

namespace kelvarn::game {
namespace {

using W = PeripheralWork;

// The port's status bytes, and its pad's entry while the back data buffer has room: 00 02, the pad
// word's high byte inverted, its low byte inverted with the three low bits set (buttons are active
// low on the wire).
void fill_port(orv::Machine& m, int port) {
  const bool connected = m.pad_connected[port];
  const uint32_t status = m.read32(W::kBackStatus) + 2 * uint32_t(port);
  m.write8(status, 0xF0);
  m.write8(status + 1, connected ? 1 : 0);
  const uint32_t written = m.read32(W::kPadsWritten);
  if (!connected || written >= m.read16(W::kMostPads)) return;
  const uint32_t size = m.read8(W::kEntrySize);
  const uint32_t entry = m.read32(W::kBackData) + written * (size + 2);
  const uint32_t word = m.pads[port];
  m.write8(entry, 0x00);
  m.write8(entry + 1, 0x02);
  if (size >= 1) m.write8(entry + 2, ~word >> 8);
  if (size >= 2) m.write8(entry + 3, ~word | 7);
  m.write32(W::kPadsWritten, written + 1);
}

}  // namespace

bool& per_intback_pending() {
  static bool pending = false;
  return pending;
}

void fill_pad_data() {
  orv::Machine& m = orv::Machine::instance();
  per_intback_pending() = false;
  if (m.read8(W::kMode) == 2) {
    const ClockRecord clock = field_clock(m.field);
    const uint32_t record = m.read32(W::kBackClock);
    for (uint32_t i = 0; i < clock.size(); ++i) m.write8(record + i, clock[i]);
    m.write8(W::kClockWaiting, 1);
  }
  fill_port(m, 0);
  fill_port(m, 1);
}

void write_idle_status(uint32_t status) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 4; ++i) m.write8(status + i, i % 2 ? 0x00 : 0xF0);
}

void clear_peripheral_buffers() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 6; ++i) m.write8(W::kBufferBytes + i, 0);
  m.write8(W::kClockWaiting, 0);
  m.write32(W::kPadsWritten, 0);
  for (uint32_t word : W::kBufferWords) m.write32(word, 0);
  m.write8(W::kBufferByte, 0);
  write_idle_status(m.read32(W::kBackStatus));
}

void register_peripheral_state() { orv::add_state_value("per intback", per_intback_pending()); }

}  // namespace kelvarn::game

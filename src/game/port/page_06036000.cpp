// page_06036000.cpp: routines at 0x06036000-0x06036fff.
#include "game/port/page_06036000.h"

#include "game/call_guest.h"
#include "game/peripheral_library.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

using W = PeripheralWork;

// BIOS service slots (the vector table's entries hold the services' addresses).
constexpr uint32_t kBiosSetVector = 0x06000300;
constexpr uint32_t kBiosChangeMask = 0x06000344;
constexpr uint32_t kPeripheralVector = 71;
constexpr uint32_t kPeripheralHandler = 0x060365AA;
// The peripheral controller's port registers cleared at set-up, in the game's order.
constexpr uint32_t kWenkPortRegisters[] = {0x20100079, 0x2010007B, 0x2010007F, 0x2010007D};

void unmask_peripheral_interrupt(orv::Machine& m) { call_guest(m.read32(kBiosChangeMask), 0xFFFFFF7F, 0); }

void swap_words(orv::Machine& m, uint32_t a, uint32_t b) {
  const uint32_t va = m.read32(a);
  m.write32(a, m.read32(b));
  m.write32(b, va);
}

}  // namespace

// The game's halt: the run ends here.
void f_06036084(uint32_t code) {
  if (int32_t(code) < 0) orv::raise_fatal("the game halted (0x06036084 with a negative code)");
  throw orv::Machine::StopRun{};
}

// Sets the peripheral library up. In modes 1 and 2 the back buffers are filled at once, so that the
// first hand-out gives the pads (and clock) of this moment.
void f_0603621c(uint8_t mode, uint16_t most_pads, uint8_t entry_size, uint32_t data_area, uint8_t interval) {
  orv::Machine& m = orv::Machine::instance();
  m.write8(W::kHandOutByte, 0);
  m.write8(W::kSetupByte, 0);
  m.write32(W::kSetupWord, 0);
  m.write8(W::kClockMode, 0);
  m.write8(W::kRequestSize, 0);
  m.write8(W::kPortMark, 0xF0);
  for (uint32_t reg : kWenkPortRegisters) m.write8(reg, 0);
  m.write8(W::kMode, mode);
  call_guest(m.read32(kBiosSetVector), kPeripheralVector, kPeripheralHandler);
  if (mode == 0) {
    static constexpr uint8_t kModeZeroBytes[9] = {0x00, 0x04, 0x7E, 0x42, 0x00, 0x00, 0x00, 0x00, 0x80};
    m.write8(W::kClockMode, 1);
    m.write8(W::kModeZeroReady, 0);
    unmask_peripheral_interrupt(m);
    for (uint32_t i = 0; i < 9; ++i) m.write8(W::kModeZeroBytes + i, kModeZeroBytes[i]);
    m.write8(W::kModeZeroReady, 1);
    return;
  }
  m.write8(W::kClockMode, mode == 2);
  m.write8(W::kRequestSize, entry_size < 16 ? 8 : 88);
  if (mode == 2) m.write8(W::kClockWaiting, 0);
  m.write8(W::kInterval, interval);
  m.write32(W::kIntervalCount, 0);
  m.write32(W::kBackClock, W::kClockRecordA);
  m.write32(W::kFrontClock, W::kClockRecordB);
  m.write32(W::kBackStatus, W::kStatusA);
  m.write32(W::kFrontStatus, W::kStatusB);
  write_idle_status(W::kStatusB);
  const uint32_t buffer_bytes = uint32_t(most_pads) * (entry_size + 2u);
  m.write32(W::kBackData, data_area + buffer_bytes);
  m.write32(W::kDataAreaEnd, data_area + 2 * buffer_bytes);
  m.write8(W::kClockHandedOut, 0);
  m.write16(W::kMostPads, most_pads);
  m.write8(W::kEntrySize, entry_size);
  m.write32(W::kDataArea, data_area);
  m.write32(W::kFrontData, data_area);
  clear_peripheral_buffers();
  unmask_peripheral_interrupt(m);
  fill_pad_data();
}

// Hands out the back buffers (every interval + 1 calls): they become the front ones, and the
// buffers handed out before become the back ones, emptied to be refilled at the next hand-out.
uint32_t f_060363b6(uint32_t data_pointer_out, uint32_t status_pointer_out) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t mode = m.read8(W::kMode);
  if (mode != 1 && mode != 2) {
    m.write32(data_pointer_out, 0);
    return 1;
  }
  const uint32_t count = m.read32(W::kIntervalCount);
  if (int32_t(count) < orv::sext8(m.read8(W::kInterval))) {
    m.write32(W::kIntervalCount, count + 1);
    return 0;
  }
  m.write32(W::kIntervalCount, 0);
  if (per_intback_pending()) fill_pad_data();
  m.write8(W::kHandOutByte, 0);
  const uint32_t status = m.read32(W::kBackStatus);
  const uint32_t data = m.read32(W::kBackData);
  const bool clock_ready = m.read8(W::kClockWaiting) == 1;
  m.write8(W::kClockHandedOut, clock_ready);
  if (clock_ready) swap_words(m, W::kBackClock, W::kFrontClock);
  m.write32(W::kHandedStatus, status);
  m.write32(W::kBackStatus, m.read32(W::kFrontStatus));
  m.write32(W::kFrontStatus, status);
  m.write32(W::kHandedData, data);
  m.write32(W::kBackData, m.read32(W::kFrontData));
  m.write32(W::kFrontData, data);
  m.write32(data_pointer_out, data);
  m.write32(status_pointer_out, status);
  clear_peripheral_buffers();
  per_intback_pending() = true;
  return 0;
}

}  // namespace kelvarn::game

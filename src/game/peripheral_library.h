#pragma once
// The game's peripheral library done natively. On the console it sends INTBACK to the peripheral
// controller once a field and copies the answer out in an interrupt; here its buffers in guest
// memory are filled straight from the Machine's pad words and the clock from the field counter.
// Two sets of buffers (pad data, port status, clock record) alternate at every hand-out.
#include <cstdint>

namespace kelvarn::game {

// The library's work variables in high work RAM (big-endian).
struct PeripheralWork {
  static constexpr uint32_t kSetupByte = 0x0603DA98;       // u8: cleared at set-up
  static constexpr uint32_t kFrontClock = 0x0603DA9C;      // u32: front clock record pointer
  static constexpr uint32_t kModeZeroBytes = 0x0603DAA0;   // 9 bytes, mode 0 only
  static constexpr uint32_t kModeZeroReady = 0x0603DAAC;   // u8: 1 once the 9 bytes are written
  static constexpr uint32_t kHandOutByte = 0x0603DAAD;     // u8: cleared at set-up and hand-out
  static constexpr uint32_t kClockHandedOut = 0x0603DAAE;  // u8: last hand-out had a clock record
  static constexpr uint32_t kClockMode = 0x0603DAAF;       // u8: 1 in modes 0 and 2
  static constexpr uint32_t kRequestSize = 0x0603DAB0;     // u8: 8 for entries below 16 bytes, else 88
  static constexpr uint32_t kPortMark = 0x0603DAB1;        // u8: 0xF0
  static constexpr uint32_t kBufferByte = 0x0603DAB2;      // u8: cleared with the buffers
  static constexpr uint32_t kMode = 0x0603DAB3;            // u8: 0 off, 1 pads, 2 pads and clock
  static constexpr uint32_t kInterval = 0x0603DAB4;        // s8: calls between hand-outs
  static constexpr uint32_t kMostPads = 0x0603DAB6;        // u16: pads a data buffer holds
  static constexpr uint32_t kEntrySize = 0x0603DAB8;       // u8: data bytes of one pad entry
  static constexpr uint32_t kDataArea = 0x0603DABC;        // u32: the data area given
  static constexpr uint32_t kPadsWritten = 0x0603DAC0;     // u32: entries in the back data buffer
  static constexpr uint32_t kIntervalCount = 0x0603DAC4;   // u32
  static constexpr uint32_t kFrontData = 0x0603DAC8;       // u32
  static constexpr uint32_t kBackData = 0x0603DACC;        // u32
  static constexpr uint32_t kHandedData = 0x0603DAD0;      // u32: data buffer handed out last
  static constexpr uint32_t kDataAreaEnd = 0x0603DAD4;     // u32: data area + 2 buffers
  static constexpr uint32_t kClockWaiting = 0x0603DAE4;    // u8: a clock record is in the back buffer
  static constexpr uint32_t kClockRecordA = 0x0603DAE5;    // 7 bytes
  static constexpr uint32_t kClockRecordB = 0x0603DAEC;    // 7 bytes
  static constexpr uint32_t kBackClock = 0x0603DAF4;       // u32: back clock record pointer
  static constexpr uint32_t kStatusA = 0x0603DAF8;         // 4 bytes
  static constexpr uint32_t kStatusB = 0x0603DAFC;         // 4 bytes
  static constexpr uint32_t kFrontStatus = 0x0603DB00;     // u32
  static constexpr uint32_t kBackStatus = 0x0603DB04;      // u32
  static constexpr uint32_t kHandedStatus = 0x0603DB08;    // u32: status buffer handed out last
  static constexpr uint32_t kSetupWord = 0x0603DB0C;       // u32: cleared at set-up
  static constexpr uint32_t kBufferWords[3] = {0x0603DB14, 0x0603DB18, 0x0603DB20};  // cleared with the buffers
  static constexpr uint32_t kBufferBytes = 0x0603DB28;     // 6 bytes cleared with the buffers
};

// peripheral_library.cpp
// Set when the back buffers must be refilled before the next hand-out; the state value "per intback".
bool& per_intback_pending();
// Fills the back buffers: the clock record in mode 2, then each connected pad's entry and status.
void fill_pad_data();
// Writes the status of no pads, F0 00 F0 00, at a status buffer.
void write_idle_status(uint32_t status);
// Empties the back buffers: no pads written, no clock record waiting, status F0 00 F0 00.
void clear_peripheral_buffers();
void register_peripheral_state();

}  // namespace kelvarn::game

#pragma once
// The game's side of the sound driver's hand-over: the three request queues in work RAM, the
// eight 16-byte command slots in sound RAM, the busy bit the driver clears once it has taken
// them, and the Wenk commands that stop and start the driver.
#include <cstdint>

namespace kelvarn::game {

struct SoundQueues {
  static constexpr uint32_t kTemplateCount = 0x060AAA14;  // byte, then up to 15 template numbers
  static constexpr uint32_t kEffectCount = 0x060AAA24;    // byte, then up to 15 effect numbers
  static constexpr uint32_t kRequestCount = 0x060AAA34;   // word, then up to 4 request words
  static constexpr uint32_t kMaxEntries = 15;
  static constexpr uint32_t kMaxRequests = 4;
};

// The game's 8-byte driver commands (template n at kTable + 8n) and the 4-byte effect codes.
inline constexpr uint32_t kCommandTemplates = 0x060A1268;
inline constexpr uint32_t kEffectCodes = 0x060A1330;
inline constexpr uint32_t kTemplateSize = 8;

// Sound RAM as the game sees it.
inline constexpr uint32_t kSoundRam = 0x25A00000;
inline constexpr uint32_t kSoundBusy = 0x25A004E0;     // bit 7
inline constexpr uint32_t kHandshakeMode = 0x25A004E1;  // bit 7
inline constexpr uint32_t kDriverOption = 0x25A00483;   // bit 7
inline constexpr uint32_t kAreaMap = 0x25A00500;
inline constexpr uint32_t kAreaMapEnd = 0x25A00600;     // 32 entries of 8 bytes
inline constexpr uint32_t kCommandSlots = 0x25A00700;
inline constexpr uint32_t kCommandSlotsEnd = 0x25A00780;
inline constexpr uint32_t kSlotSize = 16;
inline constexpr uint32_t kSoundSlots = 8;
inline constexpr uint32_t kPlayerStates = 0x25A00780;   // player p at + 2p
inline constexpr uint32_t kEngineWords1 = 0x25A007C0;   // pitch, level (32-bit each)
inline constexpr uint32_t kEngineWords2 = 0x25A007E0;

inline constexpr uint32_t kSoundDataSet = 0x060AA80B;
inline constexpr uint32_t kMusicFlags = 0x060AA80D;
inline constexpr uint32_t kVolumeFadeOn = 0x060AAAD8;

// Sound stream state.
inline constexpr uint32_t kStreamRunning = 0x060AAA44;
inline constexpr uint32_t kStreamRequest = 0x060AAA45;
inline constexpr uint32_t kStreamStep = 0x060AAA48;
inline constexpr uint32_t kStreamIdle = 0x060170CC;

// Sets the busy bit: the slots now belong to the driver.
void raise_sound_busy();
bool sound_busy();

// Waits while the busy bit is set, running the driver's service step on each try. A stopped
// driver, or one serving outside handshake mode (it takes the slots but leaves the bit), cannot
// clear the bit, so the wait clears it itself. max_tries 0 waits without limit; returns whether
// the bit is clear.
bool sound_driver_wait(uint32_t max_tries);
inline constexpr uint32_t kSoundWaitTries = 65535;

// Copies the eight bytes of a template into a slot.
void write_template_slot(uint32_t slot, uint32_t template_address);

// A slot that starts effect n: command 1 with the effect's 4-byte code at +2.
void write_effect_slot(uint32_t slot, uint32_t n);

// One Wenk command: waits for the status flag, raises it, writes the command and waits until the
// device has answered. 6 starts the sound driver, 7 stops it. Returns the last status byte read
// (bit 0 clear), which is what the guest leaves in r0.
uint8_t issue_wenk_command(uint32_t n);

}  // namespace kelvarn::game

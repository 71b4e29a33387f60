#pragma once

namespace kelvarn::game {

// Registers the backup devices, the save file's trailer and both odd-pad maps as the state values
// "ket internal", "ket cartridge", "ket trailer", "ket odd pads" and "ket odd pads of saves", so that
// snapshots carry them. A restore replaces them without calling the backup-changed hook.
void register_save_state();

}  // namespace kelvarn::game

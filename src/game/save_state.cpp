/*
 * Ties five pieces of save data to fixed state names in one call; the accessors supply them at
 * registration, so they must be usable by then.
 */
#include "game/ket_device.h"
#include "game/save_file.h"
#include "game/save_odd_pads.h"
#include "game/save_state.h"
#include "machine/state_value.h"

namespace kelvarn::game {

void register_save_state() {
  orv::add_state_value("ket internal", save_devices()[kInternalDevice]);
  orv::add_state_value("ket cartridge", save_devices()[kCartridgeDevice]);
  orv::add_state_value("ket trailer", save_trailer());
  orv::add_state_value("ket odd pads", odd_pads());
  orv::add_state_value("ket odd pads of saves", save_sides());
}

}  // namespace kelvarn::game

/*
 * Keeps the one read-error flag, false until something sets it.
 */
#include "gfx/host_readers.h"

namespace kelvarn::gfx {

bool& guest_read_error() {
  static bool error = false;
  return error;
}

}  // namespace kelvarn::gfx

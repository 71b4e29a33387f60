#pragma once

namespace kelvarn::orv {

// Hands the crash reporter a writer of the Machine's field counter and recent guest calls, so
// that every report, from a fatal error or a signal, says where the game was.
void install_crash_context();

}  // namespace kelvarn::orv

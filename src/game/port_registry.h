#pragma once
// The registration table of the game's routines: one row per guest address, in ascending order,
// saying the routine's adapter form and whether it is ported yet. register_port_handlers enters
// every row into the Machine's handler registry under the name "f_%08x" of its address.

#include <cstdint>
#include <span>

#include "game/guest_entry.h"
#include "game/port_stop.h"

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::game {

enum class PortStatus : uint8_t {
  ported,    // the row's adapter runs the port
  pending,   // the routine's port is not written yet: it stops the run like an unported one
  unported,  // the routine stays unported: reaching it stops the run
};

struct PortRow {
  uint32_t address;
  Form form;
  PortStatus status;
  uint32_t shares;  // the first address of a group of identical routines served by one adapter, else 0
  GuestFn adapter;
};

// A ported routine: Fn serves Address; shares names the group's first address for the others.
template <uint32_t Address, auto Fn>
consteval PortRow ported(uint32_t shares = 0) {
  return {Address, form_of<Fn>, PortStatus::ported, shares, &guest_entry<Fn>};
}

// A ported routine that does not return (it loops for ever, restarts, halts or stops the run).
template <uint32_t Address, auto Fn>
consteval PortRow ported_never() {
  static_assert(form_of<Fn> == Form::none, "a routine that never returns has no result");
  return {Address, Form::never, PortStatus::ported, 0, &guest_entry<Fn>};
}

// A ported routine whose result the guest's r0 does not carry: the registry returns 0.
template <uint32_t Address, auto Fn>
consteval PortRow ported_dropping() {
  return {Address, Form::dropped, PortStatus::ported, 0, &guest_entry_dropping<Fn>};
}

// A routine whose port is still to be written, with the form its port will have.
template <uint32_t Address>
consteval PortRow pending(Form form, uint32_t shares = 0) {
  return {Address, form, PortStatus::pending, shares, &unported_entry<Address>};
}

// A routine that stays unported.
template <uint32_t Address>
consteval PortRow unported() {
  return {Address, Form::open, PortStatus::unported, 0, &unported_entry<Address>};
}

// The whole table, ascending by address.
std::span<const PortRow> port_table();

// Enters every row of the table into the Machine's handler registry, in ascending order.
void register_port_handlers(orv::Machine& m);

}  // namespace kelvarn::game

#pragma once
// Recording stubs in place of the routines of other subsystems that the car controllers and
// draw routines reach through the registry (car drawing, scenery, dust, start signal, HUD,
// sound updates, the CPU grid): each call is logged with its first three arguments.
#include <array>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace kelvarn::game {

struct StubCall {
  uint32_t address, r4, r5, r6;
  bool operator==(const StubCall&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const StubCall& c) {
  return os << std::hex << c.address << "(" << c.r4 << ", " << c.r5 << ", " << c.r6 << ")";
}
inline std::vector<StubCall>& stub_log() {
  static std::vector<StubCall> log;
  return log;
}
template <uint32_t Address>
uint32_t stub(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t) {
  stub_log().push_back({Address, r4, r5, r6});
  return 0;
}

// The routines of other subsystems that the car routines call.
inline constexpr std::array<std::pair<uint32_t, orv::GuestFunction>, 21> kStubs{{
    {0x060101E8, stub<0x060101E8>}, {0x06010680, stub<0x06010680>}, {0x06010674, stub<0x06010674>},
    {0x060163EC, stub<0x060163EC>}, {0x0601633C, stub<0x0601633C>}, {0x0601BC94, stub<0x0601BC94>},
    {0x0601BDF8, stub<0x0601BDF8>}, {0x0601D074, stub<0x0601D074>}, {0x0601310C, stub<0x0601310C>},
    {0x0601327C, stub<0x0601327C>}, {0x060133B0, stub<0x060133B0>}, {0x06013E50, stub<0x06013E50>},
    {0x06013F30, stub<0x06013F30>}, {0x06011CDC, stub<0x06011CDC>}, {0x06011CDE, stub<0x06011CDE>},
    {0x060121BE, stub<0x060121BE>}, {0x06012304, stub<0x06012304>}, {0x06012318, stub<0x06012318>},
    {0x06012334, stub<0x06012334>}, {0x0600C664, stub<0x0600C664>}, {0x0600C824, stub<0x0600C824>},
}};

inline StubCall draw(uint32_t view, uint32_t kind, uint32_t car) { return {0x060101E8, view, kind, car}; }


// Enters every stub into the registry, over the pending rows, and clears the log.
inline void install_car_routine_stubs(orv::Machine& m) {
  for (const auto& [address, fn] : kStubs) m.add_handler(address, fn, "stub");
  stub_log().clear();
}

}  // namespace kelvarn::game

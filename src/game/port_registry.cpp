#include "game/port_registry.h"

#include <array>
#include <cstdio>
#include <vector>

#include "machine/machine.h"

namespace kelvarn::game {
namespace {

using RoutineName = std::array<char, 12>;  // "f_" + eight hex digits + NUL

// The registry keeps pointers to its names, so they live as long as the process.
const std::vector<RoutineName>& routine_names() {
  static const std::vector<RoutineName> names = [] {
    std::vector<RoutineName> out;
    out.reserve(port_table().size());
    for (const PortRow& row : port_table()) {
      RoutineName& name = out.emplace_back();
      std::snprintf(name.data(), name.size(), "f_%08x", row.address);
    }
    return out;
  }();
  return names;
}

}  // namespace

void register_port_handlers(orv::Machine& m) {
  const std::span<const PortRow> table = port_table();
  const std::vector<RoutineName>& names = routine_names();
  for (size_t i = 0; i < table.size(); ++i) m.add_handler(table[i].address, table[i].adapter, names[i].data());
}

}  // namespace kelvarn::game

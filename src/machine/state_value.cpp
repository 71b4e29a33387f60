/*
 * Keeps the process-wide list of state values, matching names by their text, so registering a name
 * again replaces its entry.
 */
#include "machine/state_value.h"

#include <cstring>

namespace kelvarn::orv {

std::vector<StateValue>& state_values() {
  // Built on first use, so static initialisers elsewhere can already register values.
  static std::vector<StateValue> registry;
  return registry;
}

void register_state_value(StateValue value) {
  for (StateValue& entry : state_values()) {
    if (std::strcmp(entry.name, value.name) == 0) {
      entry = std::move(value);
      return;
    }
  }
  state_values().push_back(std::move(value));
}

void remove_state_value(const char* name) {
  std::erase_if(state_values(), [name](const StateValue& entry) { return std::strcmp(entry.name, name) == 0; });
}

}  // namespace kelvarn::orv

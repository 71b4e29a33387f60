#pragma once
// Named items of host state (the native libraries' own state outside guest memory) that
// snapshots carry. Each has a save that makes an untyped shared copy and a load that puts
// such a copy back.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvarn::orv {

struct StateValue {
  const char* name = "";  // static text
  std::function<std::shared_ptr<const void>()> save;
  std::function<void(const void*)> load;
};

// The process-wide registry, in order of first registration.
std::vector<StateValue>& state_values();

// Replaces the entry of the same name (keeping its place) or appends the value.
void register_state_value(StateValue value);

// Takes the value of that name out of the registry (a command's own state, before it goes away).
void remove_state_value(const char* name);

// Registers a copyable object: save copies its current contents, load assigns the copy back.
// The object must outlive the registry's use of it.
template <typename T>
void add_state_value(const char* name, T& value) {
  register_state_value(StateValue{
      name,
      [&value] { return std::shared_ptr<const void>(std::make_shared<const T>(value)); },
      [&value](const void* saved) { value = *static_cast<const T*>(saved); },
  });
}

}  // namespace kelvarn::orv

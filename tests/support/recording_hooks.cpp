/*
 * Copies out the recorded calls of one hook, in call order.
 */
#include "support/recording_hooks.h"

namespace kelvarn::test {

std::vector<HookCall> RecordingHooks::named(const std::string& name) const {
  std::vector<HookCall> out;
  for (const HookCall& c : calls)
    if (c.name == name) out.push_back(c);
  return out;
}

}  // namespace kelvarn::test

/*
 * Decides which fields get a dump. Scene and handler changes arm waiting events, and due then
 * compares the field for equality, so it has to be asked at each field, after that field's
 * changes.
 */
#include "app/dump_events.h"

#include <algorithm>

namespace kelvarn::app {

namespace {

template <class Matches>
void arm(std::vector<DumpEvent>& events, uint64_t field, Matches matches) {
  for (DumpEvent& e : events)
    if (!e.armed && matches(e.event)) {
      e.armed = true;
      // Offset 3 armed at field 120 gives 123; later matches skip the armed event.
      e.dump_field = e.offset + field;
    }
}

}  // namespace

void DumpSchedule::scene_changed(const std::string& key, uint64_t field) {
  arm(events, field, [&](const std::string& event) { return key.starts_with(event); });
}

void DumpSchedule::handler_changed(const std::string& key, uint64_t field) {
  arm(events, field, [&](const std::string& event) { return event == "h:" + key; });
}

bool DumpSchedule::due(uint64_t field) const {
  return std::find(fields.begin(), fields.end(), field) != fields.end() ||
         std::any_of(events.begin(), events.end(),
                     [field](const DumpEvent& e) { return e.armed && e.dump_field == field; });
}

}  // namespace kelvarn::app

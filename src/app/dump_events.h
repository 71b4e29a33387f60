#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarn::app {

// A dump a number of fields after an event of the run: the first scene key that begins with the
// event text, or the first handler change whose "h:" key equals it.
struct DumpEvent {
  std::string event;
  uint64_t offset = 0;  // fields after the event
  bool armed = false;
  uint64_t dump_field = 0;
};

// The fields to dump at: those of "--dump-at" and the armed events'.
struct DumpSchedule {
  std::vector<uint64_t> fields;
  std::vector<DumpEvent> events;

  // Arms every unarmed event whose text begins the new scene key.
  void scene_changed(const std::string& key, uint64_t field);
  // Arms every unarmed event whose text is "h:" and the new handler key.
  void handler_changed(const std::string& key, uint64_t field);
  // Whether a dump is due at this field, however many entries ask for it.
  bool due(uint64_t field) const;
};

}  // namespace kelvarn::app

/*
 * Runs once per emulated field, between reading the guest's state and handing it the next pads.
 * Scene, counter and handler are reduced to keys; a changed key is logged and offered to the input
 * alignment, and scene and handler changes also go to the dump schedule. The script index is
 * worked out afterwards, so it uses the alignment of the same field. Call open_logs before the
 * first step, since a log without a file drops its lines.
 */
#include "app/trace_step.h"

#include <algorithm>

#include "app/dump_files.h"
#include "app/pair_test.h"
#include "app/picture_step.h"
#include "app/run_drivers.h"
#include "app/trace_guest.h"
#include "machine/format_text.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

// Widths 1 and 2 are bytes and half words; every other width is treated as 32 bits.
uint32_t read_width(orv::Machine& m, uint32_t address, int32_t width) {
  if (width == 1) return m.read8(address);
  if (width == 2) return m.read16(address);
  return m.read32(address);
}

void write_width(orv::Machine& m, uint32_t address, int32_t width, uint32_t value) {
  if (width == 1) m.write8(address, value);
  else if (width == 2) m.write16(address, value);
  else m.write32(address, value);
}

bool in_race_loop_scene(const std::string& scene) {
  // Only the mode pointer half of the scene key is compared, so any race state matches.
  return scene.starts_with("06011170") || scene.starts_with("06011108");
}

}  // namespace

FieldTracer::FieldTracer(const RunOptions& options, InputScript script, InputAlign align)
    : folder_(options.out),
      tick_at_(options.tick_at),
      full_step_(options.full_step),
      cars_log_(options.cars_log),
      field_log_(options.field_log),
      watches_(options.watches),
      holds_(options.holds),
      dumps_(options.dumps),
      script_(std::move(script)),
      align_(std::move(align)),
      input_offset_(options.input_offset),
      shots_(options.pictures),
      wide_capture_(options.pictures.aspect > 0) {
  snapcheck_.take_field = options.snapcheck_field;
  snapcheck_.delay = options.snapcheck_delay;
}

bool FieldTracer::open_logs(std::string& error) {
  const auto open_text = [&](LogFile& log, const char* name, const char* header) {
    if (!log.open(folder_ / name, error)) return false;
    log.write(header);
    return true;
  };
  // The chain stops at the first failure, leaving that file's message in error. Logs not asked for
  // stay unopened.
  return open_text(scenes_, "scenes.tsv", "frame\told\tnew\n") &&
         open_text(handlers_, "handlers.tsv", "frame\told\tnew\n") &&
         open_text(counters_, "counters.tsv", "frame\tkey\n") &&
         (watches_.empty() || open_text(watch_, "watch.tsv", "frame\taddress\tvalue\n")) &&
         (!cars_log_ || cars_.open(folder_ / "cars.bin", error)) &&
         (!field_log_ ||
          open_text(fields_, "fields.tsv",
                    "field\tscene\tmode\ttick\tone_field\tsub\tcounter\tx\ty\tz\tyaw\tpad\tmoving\tstate\tkex1\n"));
}

void FieldTracer::close_logs() {
  // Closing here rather than in the destructors lets a late flush failure reach losses_ while the
  // caller can still read it.
  for (LogFile* log : {&scenes_, &handlers_, &counters_, &watch_, &fields_, &cars_}) log->close();
}

void FieldTracer::step(orv::Machine& m) {
  // Within a pair leg the pads are still fed, but logs, holds, dumps, drivers and the snapshot
  // check are all skipped.
  if (pair_ && pair_->in_leg()) {
    pair_->leg_step(m);
    script_step(m);
    return;
  }
  const auto tick = tick_at_.find(m.field);
  // Set before field_line, so the logged tick is the new one.
  if (tick != tick_at_.end()) m.tick = uint8_t(tick->second);
  if (field_log_) fields_.write(field_line(m));
  if (wide_capture_) wide_.step();
  log_scene(m);
  log_counter(m);
  // Holds come after the field line and before the watches: fields.tsv shows what the game left,
  // watch.tsv the held value.
  apply_holds(m);
  log_watches(m);
  log_handler(m);
  // Asked only after log_scene and log_handler have told the schedule about this field's changes.
  const bool dumped = dumps_.due(m.field);
  if (dumped) write_field_dump(folder_, m, losses_);
  if (pictures_ && (dumped || shots_.shot_at(m.field))) pictures_->take(m);
  const int64_t index = script_step(m);
  if (drivers_) drivers_->step(m, index, script_.last_field());
  // This may throw to restore the snapshot, so what follows does not run for that field, while
  // everything above already has.
  snapcheck_.step(m);
  if (pair_) pair_->start(m);
}

void FieldTracer::align(const std::string& key, uint64_t field) {
  if (align_.valid) align_event(align_, key, field);
}

// Writes "FIELD\tOLD\tNEW" when the key differs from the current one ("-" before the first)
// and makes it current; true when it changed.
bool FieldTracer::key_changed(LogFile& log, std::string& current, std::string key, uint64_t field) {
  if (key == current) return false;
  log.printf("%llu\t%s\t%s\n", static_cast<unsigned long long>(field), current.empty() ? "-" : current.c_str(),
             key.c_str());
  // Flushed per line, so the change reaches the system even if the run ends abruptly.
  log.flush();
  current = std::move(key);
  return true;
}

void FieldTracer::log_scene(orv::Machine& m) {
  if (!key_changed(scenes_, scene_, scene_key(m), m.field)) return;
  // Counts entries per scene; log_counter needs this done first, as its keys carry the number.
  ++scene_entries_[scene_];
  align(scene_, m.field);
  dumps_.scene_changed(scene_, m.field);
}

// counters.tsv gets a line whenever the game's frame counter moves; cars.bin the car records of
// the last field a counter value was seen in a race loop.
void FieldTracer::log_counter(orv::Machine& m) {
  const uint32_t counter = m.read32(TracedWords::kFrameCounter);
  // The seen flag makes the first field log a line even when the counter is 0, the initial value
  // of counter_.
  if (!counter_seen_ || counter != counter_) {
    // For example "06011170/02#1@0000001a": scene, entry number, counter. The entry tells repeated
    // visits to a scene apart.
    const std::string key = orv::format_text("%s#%d@%08x", scene_.c_str(), scene_entries_[scene_], counter);
    counters_.printf("%llu\t%s\n", static_cast<unsigned long long>(m.field), key.c_str());
    align(key, m.field);
    counter_seen_ = true;
    counter_ = counter;
    // The record still holds the previous field here. If the counter is 7 at fields 10 and 11 and
    // 8 at field 12, the record of field 11 is written at field 12.
    if (cars_log_ && !car_record_.empty()) cars_.write({reinterpret_cast<const char*>(car_record_.data()), car_record_.size()});
  }
  // Cleared every field, so leaving the race loop leaves no old record for a later counter change.
  car_record_.clear();
  if (cars_log_ && in_race_loop_scene(scene_)) {
    // Each record is 16388 bytes: the counter in big-endian order, then the 16 KB of cars.
    car_record_.resize(4 + TracedWords::kCarsSize);
    orv::store_be32(car_record_.data(), counter);
    const uint8_t* cars = m.host_pointer(TracedWords::kCars, TracedWords::kCarsSize);
    std::copy(cars, cars + TracedWords::kCarsSize, car_record_.begin() + 4);
  }
}

void FieldTracer::apply_holds(orv::Machine& m) {
  if (holds_.empty() || m.read32(TracedWords::kModePointer) != kRaceLoop) return;
  for (const HoldEntry& h : holds_) write_width(m, h.address, h.width, h.value);
}

void FieldTracer::log_watches(orv::Machine& m) {
  for (WatchEntry& w : watches_) {
    const uint32_t value = read_width(m, w.address, w.width);
    // The first reading is logged whatever its value; after that only changes are.
    if (w.seen && value == w.last) continue;
    watch_.printf("%llu\t%08x\t%x\n", static_cast<unsigned long long>(m.field), w.address, value);
    w.seen = true;
    w.last = value;
  }
}

void FieldTracer::log_handler(orv::Machine& m) {
  if (!key_changed(handlers_, handler_, handler_key(m), m.field)) return;
  // The prefix keeps handler keys apart from scene and counter keys in the alignment.
  align("h:" + handler_, m.field);
  dumps_.handler_changed(handler_, m.field);
}

int64_t FieldTracer::script_step(orv::Machine& m) {
  // The count lasts, so each whole-step field moves all later indices by one. Calling this twice
  // in a field would count it twice.
  if (full_step_ && m.one_field) ++extra_fields_;
  const int64_t offset = align_.valid ? align_.offset : input_offset_;
  // Wrapping sum: a field counter and offsets of any size give some index, never undefined behaviour.
  const int64_t pair_shift = pair_ ? pair_->script_shift(m) : 0;
  // For example field 100, offset -5, 2 extra fields, race shift 3 and no pair shift give index
  // 94.
  const int64_t index = int64_t(m.field + uint64_t(offset) + extra_fields_ -
                                uint64_t(race_shift(script_, m.read32(TracedWords::kModePointer))) + uint64_t(pair_shift));
  const uint32_t pads = script_.pads_at_index(index);
  // The low half is pad 0 and the high half pad 1: 0x00018000 stores 0x8000 and 0x0001.
  m.pads[0] = uint16_t(pads);
  m.pads[1] = uint16_t(pads >> 16);
  return index;
}

}  // namespace kelvarn::app

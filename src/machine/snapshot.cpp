/*
 * Copies the machine's state into a Snapshot and puts it back. A capture takes one write mark,
 * fills recycled buffers with the RAM images and KEX1 video memory, then copies plain members,
 * sound and registered values. A restore first checks sizes, device count and value names, then
 * takes its own mark and writes the parts back in the same order. Slot numbers tie each large
 * image to its saved bytes, its mark and its recycled buffers, which a dying Snapshot hands back.
 */
#include "machine/snapshot.h"

#include "machine/block_copy.h"
#include "machine/devices.h"
#include "machine/format_text.h"
#include "machine/snapshot_buffers.h"
#include "machine/written_pages.h"

namespace kelvarn::orv {

namespace {

constexpr uint32_t kFrameWait = 0x060AA800;

// The position here is also the index into Snapshot's ram and known and the buffer slot, so this
// order must stay the one Snapshot lists.
std::array<std::vector<uint8_t>*, 9> ram_images(Machine& m) {
  return {&m.wram_h, &m.wram_l, &m.kex1_vram, &m.kex1_fb, &m.kex2_vram,
          &m.kex2_cram, &m.sound_ram, &m.backup, &m.port_stack};
}

void restore_capture(Kex1Capture& capture, const Kex1Capture& saved, const CopyMark& known, uint64_t now) {
  restore_written(capture.vram, saved.vram, known, now);
  capture.erase_colour = saved.erase_colour;
}

StateValue* registered(const std::string& name) {
  for (StateValue& v : state_values())
    if (name == v.name) return &v;
  return nullptr;
}

// Every reason to refuse the snapshot, found before anything is changed.
void check_restorable(Machine& m, const Snapshot& s) {
  const auto images = ram_images(m);
  for (size_t i = 0; i < images.size(); ++i)
    if (images[i]->size() != s.ram[i].size()) raise_fatal("snapshot: image size changed");
  // The counts must agree before the loop below indexes both lists with one i.
  if (m.devices.size() != s.device_regs.size()) raise_fatal("snapshot: device list changed");
  for (size_t i = 0; i < m.devices.size(); ++i)
    if (m.devices[i]->regs.size() != s.device_regs[i].size()) raise_fatal("snapshot: image size changed");
  // restore_snapshot dereferences the same lookup without a test, so a missing name has to be
  // caught here.
  for (const SavedValue& v : s.values)
    if (!registered(v.name)) raise_fatal(format_text("snapshot: state value %s is not registered", v.name.c_str()));
}

// The plain members that a Machine and a Snapshot share by name, in one list for both directions.
template <typename To, typename From>
void copy_plain_state(To& to, const From& from) {
  // A plain member added to both structs must be listed here too, or captures and restores
  // silently leave it out.
  to.unmapped = from.unmapped;
  to.vectors = from.vectors;
  to.jov_mask = from.jov_mask;
  to.field = from.field;
  to.pads = from.pads;
  to.pad_connected = from.pad_connected;
  to.cd = from.cd;
  to.sample_fraction = from.sample_fraction;
  to.port_stack_pointer = from.port_stack_pointer;
  to.frame_point = from.frame_point;
  to.one_field = from.one_field;
  to.sub = from.sub;
}

// The buffer slots of the two KEX1 captures, after the RAM images'.
constexpr size_t kDisplayedSlot = 9, kDrawingSlot = 10;

Kex1Capture recycled_capture(size_t slot, const Kex1Capture& capture, uint64_t now, CopyMark& known) {
  SavedBuffer saved = recycled_copy(slot, capture.vram, now);
  known = saved.known;
  return {std::move(saved.bytes), capture.erase_colour};
}

}  // namespace

// Each buffer goes back together with its mark, since the next capture of the slot relies on the
// pair to skip unchanged blocks. Vectors already moved from have no capacity, and recycle_buffer
// drops them.
Snapshot::~Snapshot() {
  for (size_t i = 0; i < ram.size(); ++i) recycle_buffer(i, {std::move(ram[i]), known[i]});
  recycle_buffer(kDisplayedSlot, {std::move(kex1_displayed.vram), known[kDisplayedSlot]});
  recycle_buffer(kDrawingSlot, {std::move(kex1_drawing.vram), known[kDrawingSlot]});
}

Snapshot capture_snapshot(Machine& m) {
  Snapshot s;
  const uint64_t now = next_write_mark();
  const auto images = ram_images(m);
  for (size_t i = 0; i < images.size(); ++i) {
    SavedBuffer saved = recycled_copy(i, *images[i], now);
    s.ram[i] = std::move(saved.bytes);
    s.known[i] = saved.known;
  }
  s.device_regs.reserve(m.devices.size());
  for (const auto& d : m.devices) s.device_regs.push_back(d->regs);
  if (const Kex1Device* kex1 = kex1_device(m)) {
    s.kex1_displayed = recycled_capture(kDisplayedSlot, kex1->displayed, now, s.known[kDisplayedSlot]);
    s.kex1_drawing = recycled_capture(kDrawingSlot, kex1->drawing, now, s.known[kDrawingSlot]);
    s.kex1_change_requested = kex1->change_requested;
    s.kex1_frame_changes = kex1->frame_changes;
  }
  copy_plain_state(s, m);
  s.sound.emplace(m.sound);
  for (const StateValue& v : state_values()) s.values.push_back({v.name, v.save()});
  return s;
}

void restore_snapshot(Machine& m, const Snapshot& s) {
  check_restorable(m, s);
  // A new mark, later than the capture's. If the snapshot was taken at mark 5 and this is 9, only
  // blocks written after 5 need comparing.
  const uint64_t now = next_write_mark();
  const auto images = ram_images(m);
  // The sizes match, so the images are copied into where they are and never move (the sound
  // system points into one); only the blocks that differ from the snapshot are written.
  for (size_t i = 0; i < images.size(); ++i) restore_written(*images[i], s.ram[i], s.known[i], now);
  for (size_t i = 0; i < m.devices.size(); ++i) copy_changed(m.devices[i]->regs, s.device_regs[i]);
  if (Kex1Device* kex1 = kex1_device(m)) {
    restore_capture(kex1->displayed, s.kex1_displayed, s.known[kDisplayedSlot], now);
    restore_capture(kex1->drawing, s.kex1_drawing, s.known[kDrawingSlot], now);
    kex1->change_requested = s.kex1_change_requested;
    kex1->frame_changes = s.kex1_frame_changes;
  }
  copy_plain_state(m, s);
  if (s.sound) {
    m.sound = *s.sound;
    // The assignment replaced the whole sound system, so its RAM pointer is set to this machine's
    // own image again.
    m.sound.set_ram(m.sound_ram.data());
  }
  for (const SavedValue& v : s.values) registered(v.name)->load(v.data.get());
}

// With frame_point 0 the answer is false and the wait byte is not read.
bool at_frame_point(const Machine& m) {
  return m.frame_point != 0 && m.wram_h[kFrameWait - kWramHBase] == 0;
}

}  // namespace kelvarn::orv

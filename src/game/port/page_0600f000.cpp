// page_0600f000.cpp: routines at 0x0600f000-0x0600ffff.
#include "game/port/page_0600f000.h"

#include <cstdio>

#include "game/bpe_stream.h"
#include "game/cd_status.h"
#include "game/file_load_progress.h"
#include "game/lom_guest_io.h"
#include "game/port/page_0600e000.h"
#include "game/port/page_06035000.h"
#include "game/port/page_06037000.h"
#include "game/port/page_06038000.h"
#include "game/port_stack.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The archive's first sector: up to 128 entries of 16 bytes.
struct ArchiveEntry {
  static constexpr uint32_t kDirectory = 0x060A7000;
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kMaxEntries = 128;
  static constexpr uint32_t kDestination = 0x0;  // u32: 0 ends the list
  static constexpr uint32_t kBytes = 0x4;        // u32
  static constexpr uint32_t kKind = 0x8;         // u16: 0, 1 plain; 2 packed; others skipped
  static constexpr uint32_t kParameter = 0xA;    // u16: the unpacker's parameter
};

// One entry of a load list, 24 bytes; the list ends with kind -1.
struct LoadListEntry {
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kKind = 0x0;         // s16: 0 file, 1 looked up only, 2 archive
  static constexpr uint32_t kMethod = 0x2;       // s16, kind 0: 4 unpack, else a Lom transfer mode
  static constexpr uint32_t kDestination = 0x4;  // u32, kind 0
  static constexpr uint32_t kParameter = 0x8;    // u16, kind 0 method 4
  static constexpr uint32_t kFileName = 0xA;     // kind 0
  static constexpr uint32_t kArchiveName = 0x2;  // kind 2
  static constexpr uint32_t kLookupName = 0x4;   // kind 1
};

constexpr uint32_t kNameBytes = 12;
constexpr uint32_t kSectorBytes = kLoadSectorBytes;

// A position by track and index 1 (CdPosition kind 2), the track byte at +4 and the index at +5.
void put_track_position(orv::Machine& m, uint32_t position, uint32_t track) {
  m.write32(position + CdPosition::kKind, CdPosition::kByTrack);
  m.write8(position + CdPosition::kWhere, track);
  m.write8(position + CdPosition::kWhere + 1, 1);
}

// The position kind the game passes for "where the drive is".
constexpr uint32_t kCurrentPosition = 3;
constexpr uint32_t kCdPositionBytes = 8;
constexpr uint32_t kCdPlayRequestBytes = 20;
constexpr uint32_t kCdStatusReportBytes = 12;

// Sectors that hold a byte count, widened so that a size near 4 GB does not wrap.
uint32_t sectors_for(uint32_t bytes) { return uint32_t((uint64_t(bytes) + kSectorBytes - 1) / kSectorBytes); }

// A failed load-list entry reaches the game only as the value it expects (which for entry 0 is
// the same as success); one line on standard error says which load failed.
void report_failed_load(uint32_t index, uint32_t name) {
  std::fprintf(stderr, "0x0600f550: load list entry %u: cannot load \"%s\"\n", index,
               guest_string(name, kNameBytes).c_str());
}

}  // namespace

uint32_t f_0600f018(uint32_t handle, uint32_t destination, int16_t parameter, uint32_t sectors) {
  if (int32_t(sectors) <= 0) return 0;
  try {
    expand_byte_pairs(handle, destination, uint16_t(parameter), sectors);
  } catch (const StreamEnd&) {
    // The data ran past the sectors given: the unpacking ends quietly, an unpaired byte unwritten.
  }
  return 0;
}

uint32_t f_0600f154(uint32_t name, uint32_t destination, uint32_t parameter) {
  orv::Machine& m = orv::Machine::instance();
  PortStackFrame frame(4);  // the file size
  uint32_t failure = 0;
  const uint32_t handle = open_file_to_load(name, 3, frame.address(), failure);
  if (handle == 0) return failure;
  const uint32_t size = m.read32(frame.address());
  const int64_t sectors = (int64_t(int32_t(size)) + kSectorBytes - 1) / kSectorBytes;
  if (sectors > 1) {
    set_load_stage(kStageSectorBytes);
    m.write32(LoadProgress::kSectorBytes, kSectorBytes);
    set_load_stage(kStageExtraSetting);
    f_06037d28(handle, 1);
  }
  f_0600f018(handle, destination, int16_t(parameter), uint32_t(sectors));
  set_load_stage(kStageClose);
  f_06037488(handle);
  set_load_stage(kStageDone);
  return size;
}

// deviation: a size that is a multiple of 2048 ends with a whole sector, but a size of 0 (or no
// sectors at all) copies nothing instead of a stale buffer's 2048 bytes.
void f_0600f274(uint32_t handle, uint32_t sectors, uint32_t destination, uint32_t size) {
  const int32_t count = int32_t(sectors);
  for (int32_t i = 0; i < count; ++i) {
    read_load_sector(handle, uint32_t(i));
    if (i > 0) {
      f_06035ba8(destination, sector_buffer(uint32_t(i) - 1), kSectorBytes);
      destination += kSectorBytes;
    }
  }
  if (count <= 0 || size == 0) return;
  const uint32_t rest = size % kSectorBytes;
  f_06035ba8(destination, sector_buffer(uint32_t(count) - 1), rest == 0 ? kSectorBytes : rest);
}

// Each entry's data follows the previous entry's in the file, sector-aligned.
uint32_t f_0600f354(uint32_t name) {
  orv::Machine& m = orv::Machine::instance();
  PortStackFrame frame(16);  // +0 the name, +12 the archive's size
  const uint32_t size_word = frame.address() + 12;
  m.write32(frame.address(), name);
  f_06035c04(LoadProgress::kName, name, kNameBytes);
  uint32_t failure = 0;
  const uint32_t handle = open_file_to_load(name, 3, size_word, failure);
  if (handle == 0) return failure;
  set_load_stage(kStageSectorBytes);
  m.write32(LoadProgress::kSectorBytes, kSectorBytes);
  set_load_stage(kStageRead);
  m.write32(LoadProgress::kReadDestination, frame.address());
  m.write32(LoadProgress::kReadSize, kSectorBytes);
  f_060377b0(handle, 1, ArchiveEntry::kDirectory, kSectorBytes);
  for (uint32_t i = 0; i < ArchiveEntry::kMaxEntries; ++i) {
    const uint32_t entry = ArchiveEntry::kDirectory + i * ArchiveEntry::kSize;
    const uint32_t destination = m.read32(entry + ArchiveEntry::kDestination);
    if (destination == 0) break;
    const uint32_t bytes = m.read32(entry + ArchiveEntry::kBytes);
    const uint32_t kind = m.read16(entry + ArchiveEntry::kKind);
    const uint32_t count = sectors_for(bytes);
    if (kind == 0 || kind == 1) {
      set_load_stage(kind == 0 ? kStageRead : kStagePlainRead);
      m.write32(LoadProgress::kReadDestination, destination);
      m.write32(LoadProgress::kReadSize, bytes);
      if (destination % 4 != 0) {
        f_0600f274(handle, count, destination, bytes);
      } else {
        const uint32_t previous = f_06037c74(handle, 3);
        f_060377b0(handle, count, destination, bytes);
        f_06037c74(handle, previous);
      }
    } else if (kind == 2) {
      f_0600f018(handle, destination, int16_t(m.read16(entry + ArchiveEntry::kParameter)), count);
    }
  }
  set_load_stage(kStageClose);
  f_06037488(handle);
  set_load_stage(kStageDone);
  return m.read32(size_word);
}

// The entry index lives in guest memory (0x0603DA08) and is read back for every entry.
uint32_t f_0600f550(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(LoadProgress::kListIndex, 0);
  for (;;) {
    const uint32_t index = m.read32(LoadProgress::kListIndex);
    const uint32_t entry = list + LoadListEntry::kSize * index;
    const int32_t kind = orv::sext16(m.read16(entry + LoadListEntry::kKind));
    if (kind == -1) return 0;
    m.write8(LoadProgress::kListKindCode, m.read8(LoadProgress::kListKindCodes + uint32_t(kind)));
    if (kind == 0) {
      const int32_t method = orv::sext16(m.read16(entry + LoadListEntry::kMethod));
      const uint32_t name = entry + LoadListEntry::kFileName;
      const uint32_t destination = m.read32(entry + LoadListEntry::kDestination);
      m.write8(LoadProgress::kMethodCode, m.read8(LoadProgress::kMethodCodes + uint32_t(method)));
      m.write32(LoadProgress::kListDestination, destination);
      f_06035c04(LoadProgress::kName, name, kNameBytes);
      if (method == 4) {
        // The game does not look at this result; the walk goes on.
        if (int32_t(f_0600f154(name, destination, m.read16(entry + LoadListEntry::kParameter))) < 0)
          report_failed_load(index, name);
      } else if (int32_t(f_0600ef00(name, destination, int16_t(method))) < 0) {
        report_failed_load(index, name);
        return 0u - index;
      }
    } else if (kind == 1) {
      set_load_stage(kStageLookup);
      f_06037274(entry + LoadListEntry::kLookupName);
      set_load_stage(kStageListLookup);
      f_0603717c();
      set_load_stage(kStageListCount);
    } else if (kind == 2) {
      const uint32_t name = entry + LoadListEntry::kArchiveName;
      f_06035c04(LoadProgress::kName, name, kNameBytes);
      if (int32_t(f_0600f354(name)) < 0) {
        report_failed_load(index, name);
        return 0u - index;
      }
    }
    m.write32(LoadProgress::kListIndex, m.read32(LoadProgress::kListIndex) + 1);
  }
}

// The start track is the disc's number for the track; the end track is the track as given.
void f_0600f756(uint32_t track, uint32_t play_mode) {
  PortStackFrame frame(kCdPlayRequestBytes);
  orv::Machine& m = orv::Machine::instance();
  put_track_position(m, frame.address() + CdPlayRequest::kStart, f_06037e9e(track));
  put_track_position(m, frame.address() + CdPlayRequest::kEnd, track);
  m.write8(frame.address() + CdPlayRequest::kMode, play_mode);
  f_06038dd8(frame.address());
}

void f_0600f7be() {
  PortStackFrame frame(kCdPositionBytes);
  orv::Machine::instance().write32(frame.address() + CdPosition::kKind, kCurrentPosition);
  f_06038e96(frame.address());
}

void f_0600f7e4() {
  PortStackFrame frame(kCdPlayRequestBytes);
  orv::Machine& m = orv::Machine::instance();
  m.write32(frame.address() + CdPlayRequest::kStart + CdPosition::kKind, kCurrentPosition);
  m.write32(frame.address() + CdPlayRequest::kEnd + CdPosition::kKind, kCurrentPosition);
  m.write8(frame.address() + CdPlayRequest::kMode, 0xFF);
  f_06038dd8(frame.address());
}

void f_0600f804(uint32_t track) {
  PortStackFrame frame(kCdPositionBytes);
  put_track_position(orv::Machine::instance(), frame.address(), track);
  f_06038e96(frame.address());
}

uint32_t f_0600f866() {
  PortStackFrame frame(kCdStatusReportBytes);
  f_06038a20(frame.address());
  return uint32_t(orv::sext8(orv::Machine::instance().read8(frame.address())));
}

}  // namespace kelvarn::game

// page_06007000.cpp: routines at 0x06007000-0x06007fff.
#include "game/port/page_06007000.h"

#include "game/car_record.h"
#include "game/course_data.h"
#include "game/course_polygon.h"
#include "game/frame_words.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

// The section and track polygon under a driven car: its section, the section spans for this kind
// of race, the course direction, the checkpoint byte, the split point and the lap marker.
void f_06007eac(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t x = m.read32(car + CarRecord::kX), z = m.read32(car + CarRecord::kZ);
  const uint32_t section = f_06007f3c(x, z, section_cell_word(x, z), kSectionPolygons, SectionPolygon::kSize, car);
  const uint32_t spans = orv::sext16(m.read16(kGameMode)) == 10 ? SectionPolygon::kTwoPlayerSpans
                                                                  : SectionPolygon::kSpans;
  m.write8(car + CarRecord::kSectionSpans, m.read8(section + spans) | m.read8(section + SectionPolygon::kSecondSpans) << 4);
  m.write8(car + CarRecord::kPrevSection, m.read8(car + CarRecord::kSection));
  m.write8(car + CarRecord::kSection, m.read8(section + SectionPolygon::kSection));
  const uint32_t track = enter_track_polygon(car, x, z);
  m.write8(car + CarRecord::kCheckpoint, m.read8(track + TrackPolygon::kCheckpoint));
  m.write8(car + CarRecord::kSplitPoint, m.read8(track + TrackPolygon::kSplitPoint));
}

uint32_t enter_track_polygon(uint32_t car, uint32_t x, uint32_t z) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t section = orv::sext8(m.read8(car + CarRecord::kSection));
  const uint32_t list_word = kTrackLists + 4 * uint32_t(section);
  const uint32_t track = f_06007f3c(x, z, list_word, kTrackPolygons, TrackPolygon::kSize, car);
  m.write16(car + CarRecord::kPrevLapMarker, m.read16(car + CarRecord::kLapMarker));
  m.write32(car + CarRecord::kCourseDirX, m.read32(track + TrackPolygon::kDirectionX));
  m.write32(car + CarRecord::kCourseDirZ, m.read32(track + TrackPolygon::kDirectionZ));
  m.write16(car + CarRecord::kLapMarker, m.read8(track + TrackPolygon::kNumber));
  return track;
}

// Walks a list of section or track polygons (u8 count, u8 numbers; polygon k at base + size k)
// for the one that holds (x, z), in car units. A list word of 0, or no list word for a point off
// the grid, is an empty list.
uint32_t f_06007f3c(uint32_t x, uint32_t z, uint32_t list_word, uint32_t base, uint32_t size, uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t list = list_word == 0 ? 0 : m.read32(list_word);
  const uint32_t count = list == 0 ? 0 : m.read8(list);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t polygon = base + size * m.read8(list + 1 + i);
    switch (point_side(polygon + SectionPolygon::kVertices, x, z, false)) {
      case PolygonSide::inside: return polygon;
      case PolygonSide::reversed:
        m.write32(car + CarRecord::kSpeedCopy, kReversedListedTrap);
        orv::raise_fatal("0x06007f3c: point inside a reversed ground polygon (trapa #9)");
      case PolygonSide::outside: break;
    }
  }
  m.write32(car + CarRecord::kSpeedCopy, kOutsideListedTrap);
  orv::raise_fatal("0x06007f3c: point outside every listed ground polygon (trapa #9)");
}

}  // namespace kelvarn::game

#include "machine/cd_state.h"

namespace kelvarn::orv {

std::array<CdState::TocEntry, 100> toc_from_tracks(std::span<const CdTrackLayout> tracks) {
  std::array<CdState::TocEntry, 100> toc{};
  uint32_t fad = 150;
  for (const CdTrackLayout& t : tracks) {
    if (t.number < 1 || t.number > 99) continue;
    const uint32_t start = fad + t.pregap;
    // A stored pregap is part of the track's frames; a track shorter than it has no audio.
    uint32_t frames = t.frames;
    if (!t.pregap_type.empty() && t.pregap_type[0] == 'V') frames = frames > t.pregap ? frames - t.pregap : 0;
    toc[size_t(t.number)] = {start, start + frames};
    fad = start + frames;
  }
  return toc;
}

void advance_cd_play(CdState& cd) {
  if (cd.status != CdState::kPlaying) return;
  // 75 sectors a second at 60000/1001 fields a second: 75075/60000 sectors a field.
  const uint32_t v = cd.fraction + 75075;
  cd.position += v / 60000;
  cd.fraction = v % 60000;
  if (cd.position >= cd.end) {
    if (cd.repeat == 0) {
      cd.position = cd.end;
      cd.status = CdState::kPaused;
    } else {
      if (cd.repeat != CdState::kRepeatForever) --cd.repeat;
      cd.position = cd.repeat_start;
    }
  }
  update_cd_track(cd);
}

uint8_t cd_track_at(const CdState& cd, uint32_t fad) {
  for (int t = 99; t >= 1; --t) {
    const CdState::TocEntry& e = cd.toc[size_t(t)];
    if (e.end != 0 && e.start <= fad && fad < e.end) return uint8_t(t);
  }
  return cd.track;
}

void update_cd_track(CdState& cd) { cd.track = cd_track_at(cd, cd.position); }

}  // namespace kelvarn::orv

/*
 * Keeps the file library's single state record and resolves a guest handle in two steps: to its
 * open file, then to the disc's list entry.
 */
#include "game/lom_file_system.h"

#include "cd/iso9660.h"
#include "machine/state_value.h"

namespace kelvarn::game {

Lom& lom() {
  static Lom state;
  return state;
}

void attach_disc(cd::SectorSource& source, const cd::Iso9660& directory) {
  // Also drops every open handle, since their entry indexes refer to the previous disc's list.
  lom() = Lom{};
  lom().source = &source;
  lom().directory = &directory;
}

void register_lom_state() { orv::add_state_value("lom", lom()); }

LomHandle* find_lom_handle(uint32_t handle) {
  auto found = lom().handles.find(handle);
  return found == lom().handles.end() ? nullptr : &found->second;
}

const cd::IsoEntry* lom_entry(const LomHandle& handle) {
  const cd::Iso9660* directory = lom().directory;
  // The index is checked against the list attached now, which may be shorter.
  if (!directory || handle.entry >= directory->entries().size()) return nullptr;
  return &directory->entries()[handle.entry];
}

uint32_t lom_entry_count() { return lom().directory ? uint32_t(lom().directory->entries().size()) : 0; }

}  // namespace kelvarn::game

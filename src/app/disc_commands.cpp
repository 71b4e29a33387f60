/*
 * Prints or copies what an already opened disc holds. The commands that work on one file share a
 * helper that looks the name up in the mounted volume, reads the file into memory and reports its
 * own failures, so they only have to return 1. The track hash bypasses the volume and reads frames
 * straight from the disc. Listings and hashes go to the stream the caller passes.
 */
#include "app/disc_commands.h"

#include <array>
#include <vector>

#include "app/dispatch.h"
#include "cd/sha1.h"
#include "files/file_io.h"
#include "machine/cd_state.h"

namespace kelvarn::app {
namespace {

// Finds the file named as typed and reads it whole; false once the failure is reported.
bool read_disc_file(const cd::Iso9660& volume, const std::string& name, const cd::IsoEntry*& entry,
                    std::vector<uint8_t>& bytes) {
  // On failure entry may be null, so callers must not use it unless this function returns true.
  entry = volume.find_file(name);
  if (!entry) {
    report_error("no file " + name + " on the disc");
    return false;
  }
  std::string error;
  if (!volume.read_file(*entry, bytes, error)) {
    report_error(error);
    return false;
  }
  return true;
}

}  // namespace

int info_command(const std::string& image_path, cd::ChdDisc& disc, const cd::Iso9660& volume, std::FILE* out) {
  std::fprintf(out, "disc: %s\nhunks: %u x %u bytes\n", image_path.c_str(), disc.hunk_count(), disc.hunk_bytes());
  std::vector<orv::CdTrackLayout> layout;
  for (const cd::ChdTrack& t : disc.tracks()) layout.push_back({t.number, t.frames, t.pregap, t.pgtype});
  const auto toc = orv::toc_from_tracks(layout);
  for (const cd::ChdTrack& t : disc.tracks()) {
    // The double remainder keeps the index within 0 to 99 for whatever number the image gives a
    // track: 2 stays 2, 102 becomes 2 and -1 becomes 99.
    const orv::CdState::TocEntry& entry = toc[size_t((t.number % 100 + 100) % 100)];
    std::fprintf(out, "track%02d  %-9s frames=%-6u pregap=%-3u pgtype=%-4s start=%-6u fad=%u-%u\n", t.number,
                 t.type.c_str(), t.frames, t.pregap, t.pgtype.c_str(), t.start_frame, entry.start, entry.end);
  }
  std::fprintf(out, "data track: %u user sectors, %zu files\n", disc.sector_count(), volume.entries().size());
  return 0;
}

int ls_command(const cd::Iso9660& volume, std::FILE* out) {
  for (const cd::IsoEntry& e : volume.entries()) std::fprintf(out, "%7u %10u  %s\n", e.first_sector, e.size, e.path.c_str());
  return 0;
}

int sha1_file_command(const cd::Iso9660& volume, const std::string& name, std::FILE* out) {
  const cd::IsoEntry* entry = nullptr;
  std::vector<uint8_t> bytes;
  if (!read_disc_file(volume, name, entry, bytes)) return 1;
  // The path printed is the one the volume holds, not the name as typed.
  std::fprintf(out, "%s  %s\n", cd::sha1_hex(bytes.data(), bytes.size()).c_str(), entry->path.c_str());
  return 0;
}

int sha1_track(cd::ChdDisc& disc, int number, std::FILE* out) {
  const cd::ChdTrack* track = nullptr;
  for (const cd::ChdTrack& t : disc.tracks()) {
    // The first track with the number wins should two share it.
    if (t.number == number) {
      track = &t;
      break;
    }
  }
  if (!track) return report_error("no track " + std::to_string(number));
  cd::Sha1 hash;
  std::array<uint8_t, cd::kRawSectorBytes> frame;
  // Hashing frame by frame keeps memory use constant however long the track is. A frame that
  // cannot be read ends the command before any hash is printed.
  for (uint32_t i = 0; i < track->frames; ++i) {
    if (!disc.read_track_frame(*track, i, frame)) return report_error(disc.error());
    hash.update(frame.data(), frame.size());
  }
  std::fprintf(out, "%s  track%02d.bin\n", hash.hex_digest().c_str(), number);
  return 0;
}

int extract_command(const cd::Iso9660& volume, const std::string& name, const std::string& output_path,
                    std::FILE* out) {
  const cd::IsoEntry* entry = nullptr;
  std::vector<uint8_t> bytes;
  // The file is read completely before the output is touched, so a wrong name or a read error
  // leaves an existing output file as it was.
  if (!read_disc_file(volume, name, entry, bytes)) return 1;
  std::string error;
  if (!files::write_whole_file(output_path, bytes.data(), bytes.size(), error)) return report_error("cannot write " + output_path);
  std::fprintf(out, "%s: %u bytes -> %s\n", entry->path.c_str(), entry->size, output_path.c_str());
  return 0;
}

}  // namespace kelvarn::app

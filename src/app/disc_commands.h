#pragma once
// The commands that inspect the disc image without running the game: info, ls, sha1 and extract.
// Output goes to standard output; errors are reported as "kelvarn: <message>" with exit code 1.
#include <cstdio>
#include <string>

#include "cd/chd_disc.h"
#include "cd/iso9660.h"

namespace kelvarn::app {

// The image's hunks, every track with its table-of-contents range, and the data track's size.
int info_command(const std::string& image_path, cd::ChdDisc& disc, const cd::Iso9660& volume, std::FILE* out);
// One line per file: first sector, size, path.
int ls_command(const cd::Iso9660& volume, std::FILE* out);
// The SHA-1 of one file of the disc.
int sha1_file_command(const cd::Iso9660& volume, const std::string& name, std::FILE* out);
// The SHA-1 of every 2352-byte frame of the track numbered `number`, audio little-endian.
int sha1_track(cd::ChdDisc& disc, int number, std::FILE* out);
// Copies one file of the disc to output_path, replacing what is there.
int extract_command(const cd::Iso9660& volume, const std::string& name, const std::string& output_path,
                    std::FILE* out);

}  // namespace kelvarn::app

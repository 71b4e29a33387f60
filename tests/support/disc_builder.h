#pragma once
// Builds CD images at test time with the real producers: an ISO 9660 tree with genisoimage, CD
// tracks written as bin files with a cue sheet, and a CHD made from them with chdman.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvarn::test {

// One file of the volume: its path below the root ("DATA/FILE.DAT") and its bytes.
struct DiscFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

enum class TrackMode {
  kMode1Cooked,  // 2048 bytes a frame, the cue's MODE1/2048
  kMode1Raw,     // 2352 bytes a frame with sync, header, EDC and parity, MODE1/2352
  kAudio,        // 2352 bytes a frame of little-endian 16-bit stereo samples
};

struct TrackImage {
  TrackMode mode = TrackMode::kMode1Cooked;
  std::vector<uint8_t> bytes;    // the track's bin file
  uint32_t stored_pregap = 0;    // frames at the start of bytes before INDEX 01 (INDEX 00)
  uint32_t unstored_pregap = 0;  // silent frames before the track that are not stored (PREGAP)
};

struct ChdOptions {
  std::string codecs;        // chdman's -c list; empty for its default mix
  uint32_t hunk_bytes = 0;   // chdman's -hs; 0 for its default of 8 frames
  std::string chdman = "chdman";
};

// Frames of a track image.
uint32_t track_frames(const TrackImage& track);

// An ISO 9660 image (genisoimage) of the files; system_area, when given, fills sectors 0 to 15.
bool make_iso(const std::vector<DiscFile>& files, const std::vector<uint8_t>& system_area,
              const std::filesystem::path& work, std::vector<uint8_t>& iso, std::string& error);

// The sectors of an ISO wrapped as complete Mode 1 sectors whose headers count from first_lba.
std::vector<uint8_t> raw_mode1_track(const std::vector<uint8_t>& iso, uint32_t first_lba);

// Frames of deterministic audio: a tone under noise, different for each seed.
std::vector<uint8_t> audio_track(uint32_t frames, uint32_t seed);

// Writes the tracks as bins with a cue sheet into `work` and makes the CHD image `chd` from them.
// The image is checked with chdman's own reader before it is handed out.
bool make_chd(const std::vector<TrackImage>& tracks, const ChdOptions& options, const std::filesystem::path& work,
              const std::filesystem::path& chd, std::string& error);

// A one-track data disc of the files: ISO, then CHD (cooked Mode 1 unless raw). Returns the CHD's
// path in `work`, or an empty path with the reason in error.
struct DiscOptions {
  bool raw = false;
  ChdOptions chd;
  std::vector<uint8_t> system_area;
};
std::filesystem::path make_disc_chd(const std::vector<DiscFile>& files, const std::filesystem::path& work,
                                    std::string& error, const DiscOptions& options = {});

// chdman extractcd of the image: the tracks back to back as one bin, audio little-endian.
bool extract_cd(const std::filesystem::path& chd, const std::filesystem::path& work, std::vector<uint8_t>& bin,
                std::string& error);

// Runs a shell command with its output going to a log in `work`; on failure error holds the
// command and the log's end.
bool run_tool(const std::string& command, const std::filesystem::path& work, std::string& error);

// The path in single quotes for the shell.
std::string shell_quote(const std::string& text);

bool read_bytes(const std::filesystem::path& path, std::vector<uint8_t>& out);
bool write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace kelvarn::test

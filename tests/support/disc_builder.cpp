/*
 * Turns files held in memory into CD images by writing them to a work directory and running
 * external tools there. For a data disc, make_disc_chd has make_iso lay out a directory tree and
 * read back the finished volume, wraps its sectors as raw Mode 1 if asked, and hands the single
 * track to make_chd, which writes the bin and cue for chdman. The tools run through run_tool, so a
 * failing one comes back as false with its output in error. extract_cd goes the other way, from a
 * CHD back to the bytes of its tracks.
 */
#include "support/disc_builder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cd/cd_sector.h"

namespace kelvarn::test {
namespace fs = std::filesystem;
namespace {

// A second has 75 frames and a minute 4500, so 4650 frames come out as 01:02:00.
std::string msf(uint32_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
  return text;
}

const char* cue_mode(TrackMode mode) {
  switch (mode) {
    case TrackMode::kMode1Cooked: return "MODE1/2048";
    case TrackMode::kMode1Raw: return "MODE1/2352";
    case TrackMode::kAudio: return "AUDIO";
  }
  return "";
}

}  // namespace

// The shell takes everything between single quotes literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens the string again.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out.append("'\\''");
    else
      out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

bool read_bytes(const fs::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened leaves out as it was; otherwise the old contents are replaced.
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  // A directory that cannot be made is not reported here: opening the file then fails, and the
  // result is false.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

bool run_tool(const std::string& command, const fs::path& work, std::string& error) {
  const fs::path log = work / "tool.log";
  // The log is replaced at each run, and the empty standard input keeps a tool from waiting for an
  // answer. The shell opens the log before it starts the command, so work must already exist.
  int status = std::system((command + " >" + shell_quote(log.string()) + " 2>&1 </dev/null").c_str());
  if (status == 0) return true;
  std::vector<uint8_t> text;
  read_bytes(log, text);
  // Keeps the end of a long log, where a tool's last words are. If the log could not be read, text
  // is empty, keep is 0 and the message stops after the command.
  size_t keep = std::min<size_t>(text.size(), 2000);
  error = "command failed: " + command + "\n" + std::string(text.end() - std::ptrdiff_t(keep), text.end());
  return false;
}

uint32_t track_frames(const TrackImage& track) {
  // The division rounds down: 5000 cooked bytes count as 2 frames.
  return uint32_t(track.bytes.size() / (track.mode == TrackMode::kMode1Cooked ? 2048 : 2352));
}

bool make_iso(const std::vector<DiscFile>& files, const std::vector<uint8_t>& system_area, const fs::path& work,
              std::vector<uint8_t>& iso, std::string& error) {
  const fs::path tree = work / "tree";
  // This makes work as well, which the tool's log and the image need.
  fs::create_directories(tree);
  for (const DiscFile& f : files) {
    if (!write_bytes(tree / f.path, f.bytes)) {
      error = std::string("cannot write ") + (tree / f.path).string();
      return false;
    }
  }
  std::string command = "genisoimage -quiet -R -J -V TEST -o " + shell_quote((work / "data.iso").string());
  if (!system_area.empty()) {
    write_bytes(work / "system.bin", system_area);
    command += " -G " + shell_quote((work / "system.bin").string());
  }
  command += ' ';
  command += shell_quote(tree.string());
  if (!run_tool(command, work, error)) return false;
  return read_bytes(work / "data.iso", iso);
}

std::vector<uint8_t> raw_mode1_track(const std::vector<uint8_t>& iso, uint32_t first_lba) {
  // A last piece shorter than a user sector is left out.
  const size_t sectors = iso.size() / cd::kUserSectorBytes;
  std::vector<uint8_t> raw(sectors * cd::kRawSectorBytes);
  for (size_t s = 0; s < sectors; ++s) {
    cd::build_mode1_sector(first_lba + uint32_t(s),
                           std::span<const uint8_t, cd::kUserSectorBytes>(iso.data() + s * cd::kUserSectorBytes,
                                                                          cd::kUserSectorBytes),
                           std::span<uint8_t, cd::kRawSectorBytes>(raw.data() + s * cd::kRawSectorBytes,
                                                                   cd::kRawSectorBytes));
  }
  return raw;
}

std::vector<uint8_t> audio_track(uint32_t frames, uint32_t seed) {
  std::vector<uint8_t> pcm(size_t(frames) * cd::kRawSectorBytes);
  uint32_t noise = seed * 2654435761u + 1;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    noise = noise * 1664525u + 1013904223u;
    // The factor seed + 1 sets the pitch, so seed 0 still gives a tone. The noise adds -256 to 255
    // to a tone of at most 9000 either way, so the sum fits a signed 16-bit sample.
    double tone = 9000.0 * std::sin(double(i) * 0.01 * (seed + 1));
    auto sample = uint16_t(int16_t(tone) + int16_t((noise >> 16) % 512) - 256);
    pcm[i] = uint8_t(sample);
    pcm[i + 1] = uint8_t(sample >> 8);
  }
  return pcm;
}

bool make_chd(const std::vector<TrackImage>& tracks, const ChdOptions& options, const fs::path& work,
              const fs::path& chd, std::string& error) {
  fs::create_directories(work);
  std::ostringstream cue;
  for (size_t t = 0; t < tracks.size(); ++t) {
    const TrackImage& track = tracks[t];
    // The bins lie beside disc.cue, so the sheet can name them without a directory.
    const std::string bin = std::string("t").append(std::to_string(t + 1)).append(".bin");
    if (!write_bytes(work / bin, track.bytes)) {
      error = std::string("cannot write ") + (work / bin).string();
      return false;
    }
    const std::string number = std::string(t < 9 ? "0" : "").append(std::to_string(t + 1));
    cue << "FILE \"" << bin << "\" BINARY\n  TRACK " << number << " " << cue_mode(track.mode) << "\n";
    if (track.unstored_pregap) cue << "    PREGAP " << msf(track.unstored_pregap) << "\n";
    if (track.stored_pregap) cue << "    INDEX 00 00:00:00\n";
    // INDEX 01 counts from the start of the bin: 150 stored frames put it at 00:02:00. An unstored
    // pregap does not move it, as its frames are not in the bin.
    cue << "    INDEX 01 " << msf(track.stored_pregap) << "\n";
  }
  const fs::path cue_path = work / "disc.cue";
  const std::string text = cue.str();
  if (!write_bytes(cue_path, std::vector<uint8_t>(text.begin(), text.end()))) {
    error = std::string("cannot write ") + cue_path.string();
    return false;
  }
  std::string command = shell_quote(options.chdman) + " createcd -f -i " + shell_quote(cue_path.string()) + " -o " +
                        shell_quote(chd.string());
  if (!options.codecs.empty()) command += " -c " + options.codecs;
  if (options.hunk_bytes) command += " -hs " + std::to_string(options.hunk_bytes);
  // The info run happens only after createcd succeeded; either one failing makes the result false.
  return run_tool(command, work, error) &&
         run_tool(shell_quote(options.chdman) + " info -i " + shell_quote(chd.string()), work, error);
}

fs::path make_disc_chd(const std::vector<DiscFile>& files, const fs::path& work, std::string& error,
                       const DiscOptions& options) {
  std::vector<uint8_t> iso;
  if (!make_iso(files, options.system_area, work, iso, error)) return {};
  TrackImage track;
  track.mode = options.raw ? TrackMode::kMode1Raw : TrackMode::kMode1Cooked;
  track.bytes = options.raw ? raw_mode1_track(iso, 0) : std::move(iso);
  const fs::path chd = work / "disc.chd";
  // The tracks get their own directory, so this step's log does not overwrite the one from the ISO
  // step.
  if (!make_chd({track}, options.chd, work / "tracks", chd, error)) return {};
  return chd;
}

// Nothing here creates work, so the caller must. The cue is written because chdman asks for one,
// but only the bin is read back.
bool extract_cd(const fs::path& chd, const fs::path& work, std::vector<uint8_t>& bin, std::string& error) {
  const fs::path cue = work / "extracted.cue";
  const fs::path out = work / "extracted.bin";
  if (!run_tool("chdman extractcd -f -i " + shell_quote(chd.string()) + " -o " + shell_quote(cue.string()) + " -ob " +
                    shell_quote(out.string()),
                work, error))
    return false;
  return read_bytes(out, bin);
}

}  // namespace kelvarn::test

#pragma once
// The quirks table: for chosen calls of the cross product f_0601b924, a value to use in place of one
// factor the port computes. A call is named by its scene (epoch), the game's race frame counter, its
// ordinal within that frame and the component.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarn::game {

// Guest long the game counts up at every whole step of a race scene and clears when such a scene starts.
inline constexpr uint32_t kRaceFrameCounter = 0x060AA168;

struct QuirkEntry {
  int32_t epoch;
  uint32_t frame;    // value of the race frame counter
  int32_t ordinal;   // the call's number within that frame, from 1
  int32_t slot;      // component of the cross product, 0 to 2
  uint32_t value;    // the factor to use

  bool operator==(const QuirkEntry&) const = default;
};

struct QuirkState {
  std::vector<QuirkEntry> entries;  // file order
  int32_t epoch = 0;
  int32_t last_frame = 0;  // race frame counter at the last counted call
  int32_t ordinal = 0;     // calls seen with that counter value
  bool valid = false;      // false until the first counted call
};

// quirks.cpp
QuirkState& quirk_state();
// The largest quirks file read: a line for each listed cross product of a long run.
constexpr size_t kQuirksFileLimit = size_t(16) << 20;
// Appends the file's entries to the table; false with a message naming the file and the bad line
// ("cannot read PATH: CAUSE" also for a file that is not a regular file or is over the limit).
bool read_quirks(const std::string& path, std::string& error);
// Appends the entries of a quirks file's text, read from `path`, to the table.
bool parse_quirks(const std::string& contents, const std::string& path, std::string& error);
void register_quirk_state();
// Counts one cross product; its ordinal within the current frame, or 0 when the table is empty.
int32_t next_quirk_call();
// The listed value for (current epoch, last frame, ordinal, slot), else the computed one.
int32_t quirk_value(int32_t ordinal, int32_t slot, int32_t computed);

}  // namespace kelvarn::game

#pragma once
// The synthetic tables that the car code reads from the game's code image (and the few it reads
// from work RAM high beside the sine table), written into the Machine's guest memory. Every value
// is the tests' own, defined here once; none is the game's. Jump tables hold the case values the
// routines know, one per index as listed.
#include <array>
#include <cstdint>
#include <vector>

namespace kelvarn::test {

struct SectionPattern {
  uint8_t selector = 0;         // non-zero: the high nibble of the section spans limits the walk
  std::vector<int8_t> offsets;  // byte offsets into the section model table (4 a section)
};

struct GameData {
  // ----- course sections -----
  // Where the pattern bytes are written (the word table at 0x0600821C points at them).
  static constexpr uint32_t kPatternBytes = 0x06047000;
  static constexpr uint32_t kPatternStride = 0x20;
  // The stock pattern of a facing sector: odd sectors select the high nibble; the car's own
  // section, the next three ahead and the one behind.
  static SectionPattern stock_pattern(uint32_t sector);
  // Ten signed section offsets of the near-section list.
  static constexpr std::array<int8_t, 10> kNearOffsets{-2, -1, 0, 1, 2, 3, 4, 5, 6, 7};

  // ----- ground and wheels -----
  static constexpr uint16_t surface_bits(uint32_t kind) { return uint16_t(0x0100 * kind + 0x11); }
  static constexpr uint32_t kGravity = 0x06006F5C;
  static constexpr int32_t kGravityValue = -0x9CF5C;  // -9.81
  static constexpr uint32_t kWheelOffsets = 0x06007674;     // 4 x (x, y, z), car units
  static constexpr uint32_t kWheelOffsets16 = 0x06007924;   // the same x 16
  static constexpr uint32_t kCpuWheelOffsets = 0x0600B824;  // the same, the CPU cars' copy
  static constexpr uint32_t kCpuBodyCorners = 0x0600BC38;   // 4 x (x, y, z)
  // Wheels 0, 1 front (left, right), 2, 3 rear, in car units.
  static constexpr std::array<std::array<double, 3>, 4> kWheels{
      {{-0.75, -0.3, 1.25}, {0.75, -0.3, 1.25}, {-0.75, -0.3, -1.25}, {0.75, -0.3, -1.25}}};
  static constexpr std::array<std::array<double, 3>, 4> kCorners{
      {{-0.9, 0, 1.9}, {0.9, 0, 1.9}, {-0.9, 0, -1.9}, {0.9, 0, -1.9}}};
  static constexpr uint32_t kLeverArms = 0x060072BC;  // three words
  static constexpr std::array<double, 3> kLeverArmValues{1.25, 1.25, 0.75};
  static constexpr uint32_t kForwardVector = 0x06008AEC;  // (0, 0, 1.0)

  // ----- pad input -----
  // 16 bytes a map: accelerator, brake, shift up, shift down, three view buttons; four digital
  // maps, the analogue ones 0x40 further.
  static constexpr uint32_t kButtonMaps = 0x060086C8;
  static constexpr std::array<uint16_t, 7> kButtonMap{0x0400, 0x0100, 0x0080, 0x0008, 0x0040, 0x0020, 0x0010};
  // Case offsets of the control word by state byte offset (0, 2, 4, 6, 8): record, play back,
  // play back (the ghost), player 1 live, player 2 live.
  static constexpr uint32_t kControlCases = 0x06008578;
  static constexpr std::array<int16_t, 5> kControlCaseValues{14, 62, 62, 78, 98};
  // Pedal curves: the kind table (constant, linear), then four records of (u16 kind, a, b)
  // 8 bytes apart, so that a linear record's b shares its bytes with the next record's kind.
  static constexpr uint32_t kPedalKinds = 0x060098D4;
  static constexpr uint32_t kPedalRecords = 0x06009914;  // accelerator held, released, brake held, released
  static constexpr std::array<std::array<int32_t, 2>, 4> kPedalValues{
      {{0x1000, 0x0800}, {-0x2000, 0}, {0x2000, 0x0400}, {-0x4000, 0}}};  // (a, b); held ones linear

  // ----- engine -----
  static constexpr uint32_t kGearRatios = 0x06008DA4, kVariantGearRatios = 0x06008DBC;  // 6 words
  static constexpr std::array<double, 6> kGearRatioValues{0, 0, 3.2, 2.1, 1.5, 1.1};
  static constexpr std::array<double, 6> kVariantGearRatioValues{0, 0, 3.0, 2.0, 1.45, 1.05};
  static constexpr uint32_t kAutoTorque = 0x06008DD4, kManualTorque = 0x06008F68;  // 101 words
  static constexpr uint32_t kTorqueEntries = 101;
  static double torque(uint32_t entry, bool manual);
  static constexpr uint32_t kStateRandomBytes = 0x06008C9C;  // by state / 2
  static constexpr std::array<uint8_t, 5> kStateRandomValues{1, 0, 0, 1, 1};

  // ----- handling -----
  static constexpr uint32_t kSteeringFactors = 0x06009A98;  // a word per steering choice (5)
  static constexpr uint32_t kSteeringRates = 0x06009AAC;    // four words per choice
  static constexpr uint32_t kGripChoices = 0x06009AFC;      // four words per choice (5)
  static constexpr uint32_t kSpringChoices = 0x06009B4C;
  static constexpr uint32_t kDamperChoices = 0x06009B9C;
  static constexpr uint32_t kSuspensionPairs = 0x06009BEC;  // 16 bytes per front x rear choice (25)
  static constexpr uint32_t kHandlingBySurface = 0x06009D80;  // 11 record addresses
  static constexpr uint32_t kVariantHandling = 0x06009DBC;    // 52 words
  static constexpr uint32_t kCarHandling = 0x060A14D0;        // 52 words
  static constexpr uint32_t kCpuHandlingPointer = 0x060A1490;
  // Word w of handling record r (of a block of four) of a block numbered `block`.
  static int32_t handling_word(uint32_t block, uint32_t r, uint32_t w);
  static int32_t choice_word(uint32_t table, uint32_t choice, uint32_t k);

  // ----- CPU cars, grid and places -----
  static constexpr uint32_t kCpuStateActions = 0x06009EF0;  // by state x 2
  static constexpr std::array<uint16_t, 4> kCpuStateActionValues{8, 36, 132, 136};
  static constexpr uint32_t kCpuSteps = 0x06009FBC;
  static constexpr std::array<uint16_t, 4> kCpuStepValues{10, 48, 84, 474};
  static constexpr uint32_t kLateralRanges = 0x0600A354;  // 8 words
  static constexpr uint32_t kDriftGrip = 0x0600B854, kSecondDriftGrip = 0x0600BA14;
  static constexpr uint32_t kLowestCornerSpeed = 0x0600D200;
  static constexpr uint32_t kCpuInertia = 0x0600CAB8, kCourse2CpuInertia = 0x0600CAC4;
  static constexpr uint32_t kPlaceVariants = 0x0600CDC8;  // a byte per place 0-15
  static constexpr uint32_t kPlacesCases = 0x0600CAEC;    // by game mode (even)
  static constexpr std::array<uint16_t, 6> kPlacesCaseValues{48, 48, 340, 48, 48, 340};  // modes 0-10
  static constexpr uint32_t kNearStates = 0x0600CC30;  // requested CPU state by near-list position
  static constexpr std::array<uint8_t, 10> kNearStateValues{2, 1, 0, 0, 0, 0, 1, 1, 2, 2};

  // Grid: spacing words by course offset + 16 x set-up row (rows 0-2), the variant 48 further;
  // grid-list pointers by set-up row (normal, variant), each to per-course pairs (ahead, behind)
  // of grid lists whose last entry has bit 15 of its speed set; start lists of the other modes,
  // one word a course, of (speed record, x, y, z) ended by a word below 1.
  static constexpr uint32_t kGridSpacing = 0x0600D064;
  static double grid_spacing(uint32_t course, uint32_t row, bool variant) {
    return 2.0 + 0.5 * row + 0.25 * course + (variant ? 1 : 0);
  }
  static constexpr uint32_t kGridLists = 0x0600D0C4;
  static constexpr uint32_t kStartLists = 0x0600CDDC;
  static constexpr uint32_t kGridArea = 0x06047800;  // where the lists and records are written
  struct GridEntry {
    uint16_t speed;
    int16_t route_point;
  };
  static constexpr std::array<GridEntry, 3> kGridAhead{{{0x3000, 12}, {0x3100, 8}, {0xB200, 4}}};
  static constexpr std::array<GridEntry, 2> kGridBehind{{{0x2E00, -4}, {0xAD00, -8}}};
  static constexpr std::array<std::array<double, 3>, 3> kStartPositions{{{4, 0, 10}, {-4, 0, 20}, {4, 0, 30}}};
  static constexpr uint16_t start_speed(uint32_t car, uint32_t row) { return uint16_t(0x2800 + 0x100 * car + 0x10 * row); }

  // ----- race times -----
  static constexpr uint32_t kBcdNumbers = 0x060A1208;     // 0-59 to two BCD digits
  static constexpr uint32_t kBcdHundredths = 0x060A1248;  // frame 0-29 to BCD hundredths (f x 10 / 3)
  static constexpr uint32_t kResetCases = 0x06014280;     // by game mode (even)
  static constexpr std::array<uint16_t, 6> kResetCaseValues{14, 206, 162, 118, 206, 262};
  static constexpr uint32_t kLapCounts = 0x06014348;  // a byte per course
  static constexpr std::array<uint8_t, 4> kLapCountValues{3, 3, 2, 4};
  static constexpr uint32_t kEndCases = 0x06014148;  // by position 0, 2, 4, 6
  static constexpr std::array<uint16_t, 4> kEndCaseValues{10, 114, 182, 206};
  static constexpr uint32_t kLapChecks = 0x06014668;  // by game mode (even)
  static constexpr std::array<uint16_t, 6> kLapCheckValues{12, 760, 424, 12, 12, 232};
  // Split-time correction factors: a pointer per course offset to factors by split point - 1.
  static constexpr uint32_t kSplitCorrections = 0x0601513C;
  static double split_correction(uint32_t course, uint32_t split) { return 0.5 + 0.125 * split + 0.0625 * course; }
  // Checkpoint bonus seconds: pointers by game mode / 2, then by set-up row, then by lap index, to
  // signed bytes by course x 4 + checkpoint number; one chain serves every mode, row and lap.
  static constexpr uint32_t kBonusTables = 0x06014BE4;
  static constexpr int8_t bonus(uint32_t course, uint32_t checkpoint) { return int8_t(20 + 5 * checkpoint - course); }

  // Writes everything above, the sine and atan tables and the stock section patterns.
  static void write();
  static void write_section_pattern(uint32_t sector, const SectionPattern& pattern);

 private:
  static void write_grid();
  static void write_race_time_tables();
};

}  // namespace kelvarn::test

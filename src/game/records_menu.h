#pragma once
// The records menu's guest state: the eight category rows, its work bytes in the screen work area
// and its three item objects, shared by the menu's pages.

#include <cstdint>

namespace kelvarn::game {

// RecordsRows: state S[r] and choice K[r] of row r = 0-7 (bytes). States 0 and 10 become 2 on the
// next step, 1 takes the stored choice, 2 and 3 mean another row is active, 4-7 the row is
// active with that choice, 8 and 9 the column slides right and left, 11 and 12 the panel slide
// out and in (rows 0 and 1).
struct RecordsRows {
  static constexpr uint32_t kStates = 0x06040040;
  static constexpr uint32_t kChoices = 0x06040048;
};

// The menu's bytes and words (32-bit) in the screen work area.
struct RecordsWork {
  static constexpr uint32_t kFade = 0x060A8C10;        // byte: 0 active, 1 fading in, 2 fading out
  static constexpr uint32_t kPanelState = 0x060A8C12;  // byte: 0 slide out, 1 slide in, 2 reset
  static constexpr uint32_t kRedraw = 0x060A8C14;      // byte: grid redraw request
  static constexpr uint32_t kNewView = 0x060A8C15;     // byte: a new table view is wanted
  static constexpr uint32_t kViewRequest = 0x060A8C16; // byte: 1 panels leaving, 2 build the view
  static constexpr uint32_t kReplay = 0x060A8C17;      // byte: records_replay
  static constexpr uint32_t kKind = 0x060A8C1C;        // word: kind of the table drawn
  static constexpr uint32_t kOffset = 0x060A8C20;      // word: the view's slot offset or address
  static constexpr uint32_t kFadeValue = 0x060A8C28;   // word: 255 black, 0 clear
  static constexpr uint32_t kPanelOffset = 0x060A8C30; // word: table panel offset
  static constexpr uint32_t kRowPanel = 0x060A8C34;    // word: row panel offset (rows 0 and 1)
  static constexpr uint32_t kBlink = 0x060A8C38;       // byte
  static constexpr uint32_t kMatchedRow = 0x060A8C39;  // byte: the stored run's row, bit 7 none
  static constexpr uint32_t kSlideSteps = 0x060A8C3A;  // byte: column slide step count
};

// The item objects' slots and fields (ObjectSlot records run with r5 = the slot).
inline constexpr uint32_t kRecordsItem1 = 0x060E4100, kRecordsItem2 = 0x060E4180, kRecordsItem3 = 0x060E4200;
struct RecordsItem {
  static constexpr uint32_t kTimer = 4;      // word
  static constexpr uint32_t kChoice = 8;     // word: remembered choice
  static constexpr uint32_t kPosition = 56;  // word: x high half, y low half; object 3 its scroll
  static constexpr uint32_t kSecond = 60;    // word: a second remembered choice, or a counter
  static constexpr uint32_t kState = 68;     // u16
};

inline constexpr uint32_t kRecordsRowPanelWord = 0x060AA878;  // u16: the row panel's line scroll

// Stops the run as the game's switch would jump: with the unported-routine message naming the
// word at table + 4 x index.
[[noreturn]] void raise_unported_entry(uint32_t table, uint32_t index);

// Row helpers of the rows' page.
int32_t records_row_state(uint32_t n);               // the signed byte S[n]
bool step_records_category(uint32_t row);            // true when the row is not active or was just activated
void set_records_choice(uint32_t row, uint32_t value);  // S and K = value, redraw, new view wanted
uint32_t shift_menu_line_scroll(int32_t step);       // the new column slide step count
void step_records_rows_2_5(uint32_t pad);
void step_records_row_3b(uint32_t pad);
// A row at the end of a chain: choices 4-6 up and down, left back to left_row; any other state
// reaches the game's switch table.
void step_records_last_row(uint32_t row, uint32_t left_row, uint32_t table, uint32_t pad);

// The stored run's replay from the menu: 1 when it starts (the course has a stored run), else 0.
uint32_t start_ghost_replay();
// The menu's pictures from a disc load list, or decompressed, and the line-scroll set-up.
void load_records_pictures(uint32_t load_list);

}  // namespace kelvarn::game

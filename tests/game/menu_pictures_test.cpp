// The menus' pictures, model views and sprites, and the cars taken from the remembered choices.
#include <array>
#include <vector>

#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06023000.h"
#include "game/port/page_06026000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

using Args = std::array<uint32_t, 4>;

// Checks the menus' drawing by its calls: tests fill the guest tables and remembered choices, run
// a drawing routine, and compare the logged sprite, matrix and model calls with the entries those
// choices select. This stub logs the matrix request and returns a fixed address, which the later
// matrix calls must receive as their first argument. Further tests follow the chosen cars into the
// work bytes and model views, and check the cleared name tables and the colour cycle's record. The
// log grows until a test clears it, so a second drawing in one test needs an empty log first.
uint32_t matrix_stub(uint32_t, uint32_t, uint32_t, uint32_t) {
  screen_calls().push_back({0x06017D18, {0, 0, 0, 0}});
  return 0x060D1040;
}

// Adds the matrix stub to the common fixture, along with helpers to read back sprite calls and to
// number table entries.
class MenuPicturesTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(0x06017D18, matrix_stub);
  }
  // The (position, descriptor) pairs of the sprites drawn, in order; every depth is 0x10000.
  std::vector<std::pair<uint32_t, uint32_t>> sprites() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const Args& a : calls_to(0x06018360)) {
      EXPECT_EQ(a[2], 0x10000u);
      out.push_back({a[0], a[1]});
    }
    return out;
  }
  // Entry i holds `first` + i, so the descriptor in a logged call reveals both the table and the
  // index: 0x06048002 is entry 2 of the table begun at 0x06048000.
  void table(uint32_t at, uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) m.write32(at + 4 * i, first + i);
  }
};

TEST_F(MenuPicturesTest, ModelViewTurnsWholeAndBuildsItsMatrix) {
  f_06023b48();
  EXPECT_EQ(m.read32(MenuModelView::kBase + MenuModelView::kModel), 0x06069D74u);
  EXPECT_EQ(m.read32(MenuModelView::kBase + 8), 0x610000u);
  EXPECT_EQ(m.read32(MenuModelView::kBase + MenuModelView::kAngleX), 3072u);
  f_06023b08();
  EXPECT_EQ(m.read32(MenuModelView::kBase), 0xFFFFF000u);
  // A halved step would leave the angle at 64 instead of 128 after one pass.
  m.one_field = true;  // no halving on the menus
  m.write32(MenuWork::kModelSprite, 0x00400050);
  m.write16(kCourseNumber, 2);
  // Course number 2 must pick entry 2, 0x06070002, which is stored in the view as well as drawn.
  table(0x06023C04, 0x06070000, 4);
  f_06023bc8();
  EXPECT_EQ(m.read32(MenuModelView::kBase + MenuModelView::kAngleY), 128u);
  EXPECT_EQ(m.read32(MenuModelView::kBase + MenuModelView::kModel), 0x06070002u);
  EXPECT_EQ(calls_to(0x060186E4).back()[0], 0x00400050u);
  EXPECT_EQ(calls_to(0x06017DD0).back(), (Args{0x060D1040, MenuModelView::kBase, 0, 0}));
  EXPECT_EQ(calls_to(0x06017F76).back(), (Args{0x060D1040, 4096, 0, 0}));
  EXPECT_EQ(calls_to(0x06017FC2).back(), (Args{0x060D1040, 128, 0, 0}));
  EXPECT_EQ(calls_to(0x060189B8).back(), (Args{0x060D1040, 0x06070002, 0, 0}));
  m.write16(MenuWork::kCursor, 3);
  table(0x06023C50, 0x06071000, 6);
  f_06023c14();
  // This drawing indexes its table with the cursor, 3, instead of the course number.
  EXPECT_EQ(calls_to(0x060189B8).back()[1], 0x06071003u);
  EXPECT_EQ(m.read32(MenuModelView::kBase + MenuModelView::kModel), 0x06070002u);  // not stored
  f_06023c70();
  EXPECT_EQ(calls_to(0x0601A750).back(), (Args{40960, 0, 0, 0}));
}

TEST_F(MenuPicturesTest, SpritesTakeTheirTablesAndMoveWithThePanel) {
  table(0x06023D38, 0x06048000, 12);
  m.write8(0x060AA80A, 1);
  m.write8(0x060AA813, 2);
  m.write32(MenuWork::kNameSprite, 0x00100020);
  m.write32(MenuWork::kNameSprite2, 0x00300040);
  m.write32(MenuWork::kSideSprite, 0x00500060);
  m.write32(MenuWork::kSideSprite2, 0x00700080);
  m.write16(MenuWork::kSliding, 1);
  m.write16(MenuWork::kPanelStep, 8);
  f_06023fc4();
  // The panel step of 8 is taken from the low half, y, of each position: 0x60 becomes 0x58 and
  // 0x20 becomes 0x18. The names use entries 1 and 2, the two players' cars.
  EXPECT_EQ(sprites(), (std::vector<std::pair<uint32_t, uint32_t>>{
                           {0x00500058, 0x06048460}, {0x00700078, 0x06048498}, {0x00100018, 0x06048001},
                           {0x00300038, 0x06048002}}));
  screen_calls().clear();
  m.write16(MenuWork::kSliding, 0);
  f_06023cc0();
  // With the slide off the name stays at y 0x18, not 0x20, so the earlier move was written back to
  // the work field.
  EXPECT_EQ(sprites(), (std::vector<std::pair<uint32_t, uint32_t>>{{0x00100018, 0x06048001}}));
}

TEST_F(MenuPicturesTest, ChoiceSpritesFollowTheRememberedChoices) {
  table(0x06023DF8, 0x06049000, 3);
  table(0x06023E14, 0x06049100, 2);
  table(0x06023E1C, 0x06049200, 2);
  table(0x06023E04, 0x06049300, 4);
  m.write8(0x060AA80A, 2);
  m.write8(0x060AA809, 1);
  m.write16(kCourseNumber, 3);
  m.write32(MenuWork::kChoiceSprite, 0x00400010);
  m.write32(MenuWork::kCourseSprite, 0x00500020);
  m.write32(MenuWork::kSideSprite, 0x00600030);
  m.write16(0x0604001A, 1);  // a saved setup was chosen
  f_06023d44();
  // The second sprite sits 0x20 to the left of the choice position, x 0x40 to 0x20, and takes
  // entry 1 of the table at 0x06023E1C because a saved setup was chosen.
  EXPECT_EQ(sprites(), (std::vector<std::pair<uint32_t, uint32_t>>{
                           {0x00400010, 0x06049002}, {0x00200010, 0x06049201}, {0x00500020, 0x06049303},
                           {0x00600030, 0x06048310}}));
  screen_calls().clear();
  table(0x06023F8C, 0x0604A000, 3);
  table(0x06023FA8, 0x0604A100, 2);
  table(0x06023FB0, 0x0604A200, 2);
  table(0x06023FB8, 0x0604A300, 3);
  table(0x06023F98, 0x0604A400, 4);
  m.write8(0x060AA813, 0);
  m.write8(0x060AA812, 0);
  m.write8(0x0604002D, 1);
  m.write8(0x0604003A, 2);
  m.write32(MenuWork::kLapSprite, 0x00700040);
  m.write16(0x060A88DA, 5);
  f_06023e24();
  // The second car's sprites lie 0x58 to the right, x 0x40 to 0x98, and the row beneath is 14
  // lines lower, y 0x10 to 0x1E. Each player has a separate source flag: the first reads entry 1
  // of 0x06023FB0, the second entry 0 of 0x06023FA8.
  EXPECT_EQ(sprites(), (std::vector<std::pair<uint32_t, uint32_t>>{
                           {0x00500020, 0x0604A403}, {0x00400010, 0x0604A002}, {0x00980010, 0x0604A000},
                           {0x0040001E, 0x0604A201}, {0x0098001E, 0x0604A100}, {0x0060001E, 0x060484D0},
                           {0x00B8001E, 0x06048508}, {0x00700040, 0x0604A302}}));
}

TEST_F(MenuPicturesTest, CarsComeFromTheSavedSetupOrTheChoice) {
  // Setup slots are 8 bytes long with the car in byte 5, so slot 3's car lies 29 bytes past the
  // first slot.
  m.write8(0x06040065 + 8 * 3 + 5, 10);  // slot 3's car
  m.write16(0x0604001A, 1);
  m.write16(0x0604001E, 3);
  m.write16(0x0604001C, 0x0001);
  f_06023424();
  EXPECT_EQ(m.read8(0x060AA80A), 10u);
  EXPECT_EQ(m.read8(CarModelView::kMenuPlayer1 + CarModelView::kCar), 10u);
  // With the flag off the slot is ignored and the plain choice, 1, becomes the car.
  m.write16(0x0604001A, 0);
  f_06023424();
  EXPECT_EQ(m.read8(0x060AA80A), 1u);
  // The two-player form has a flag and a value for each player: player 1 takes choice 2 directly,
  // while player 2's flag leads through slot 3 to car 10.
  m.write8(0x0604002D, 0);
  m.write8(0x0604002F, 2);
  m.write8(0x0604002E, 1);
  m.write8(0x06040032, 3);
  f_06023458();
  EXPECT_EQ(m.read8(0x060AA80A), 2u);
  EXPECT_EQ(m.read8(0x060AA813), 10u);
  EXPECT_EQ(m.read8(CarModelView::kMenuPlayer2 + CarModelView::kCar), 10u);
}

TEST_F(MenuPicturesTest, NameTablesClearedAndTheColourCycleSetUp) {
  for (uint32_t t : {0x25E28000u, 0x25E2C000u, 0x25E38000u, 0x25E3C000u}) {
    m.write32(t, 1);
    // This is the last four-byte cell of a table of 64 rows of 256 bytes, at offset 0x3FFC, so the
    // first and last cells together check the extent of the clear.
    m.write32(t + 63 * 256 + 63 * 4, 1);
  }
  f_060233ec();
  for (uint32_t t : {0x25E28000u, 0x25E2C000u, 0x25E38000u, 0x25E3C000u}) {
    EXPECT_EQ(m.read32(t), 0u);
    EXPECT_EQ(m.read32(t + 63 * 256 + 63 * 4), 0u);
  }
  f_060236f4();
  EXPECT_EQ(m.read32(0x060E5980 + 4), 0x060B8600u);
  EXPECT_EQ(m.read32(0x060E5980 + 12), 0x060B8E00u);
  EXPECT_EQ(m.read32(0x060E5980 + 16), 256u);
  EXPECT_EQ(m.read32(0x060E5980 + 24), 0x060B8800u);
}

}  // namespace
}  // namespace kelvarn::game

// Modern polygons read back from the scaled KEX1 layer on lavapipe (validation on): the front-end screen's
// all-modern picture with hand-built stored polygons through the fallback's fragment lists and resolve, the
// depth settings and counters, the second attempt after a fragment overflow, and the sliver scan shader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "gfx/lavapipe_fixture.h"
#include "gfx/kex1_scaled_walk.h"
#include "gfx/layer_readback.h"
#include "gfx/modern_sink.h"
#include "support/kex1_table.h"
#include "support/kex2_cases.h"

namespace kelvarn::gfx {
namespace {

using test::Kex1Table;

constexpr uint8_t kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// A 3D polygon over the native rectangle x0..x1, y0..y1 (outer edges) at depth z: with the focal length z
// its corners project onto those dots.
ModernPolygon square(float x0, float y0, float x1, float y1, float z) {
  ModernPolygon p;
  p.corner = {{{x0, -y0, z, 0}, {x1, -y0, z, 0}, {x1, -y1, z, 0}, {x0, -y1, z, 0}}};
  p.focal = z;
  p.near_plane = 0.5f;
  p.seen = 1;
  return p;
}

// The front-end screen at 1 x (320 x 224 into a 512 x 256 layer): every polygon command of the table drawn
// the modern way, stored polygons in place of theirs.
struct ModernPicture : LavapipeRenderer {
  test::Kex2State scene = test::kex2_scene();
  Kex1Table table;
  std::vector<ModernPolygon> stored;
  uint32_t next = 0;
  uint64_t key = 1;

  void SetUp() override {
    LavapipeRenderer::SetUp();
    renderer->set_widescreen(true);
  }
  // A polygon command of colour `word` over x0..x1, y0..y1; its stored polygons, when given, replace it.
  void command(uint16_t word, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
               std::vector<ModernPolygon> polygons = {}) {
    table.put(next, test::kex1_quad(4, {x0, y0, x1, y0, x1, y1, x0, y1}, word));
    for (ModernPolygon& p : polygons) {
      p.anchor = next;
      stored.push_back(p);
    }
    next += 32;
  }
  // A stored polygon at a command whose first corner is the origin, so the polygon keeps its own place.
  void polygon(uint16_t word, const ModernPolygon& p) { command(word, 0, 0, 1, 1, {p}); }

  std::vector<uint16_t> draw(uint16_t erase = 0) { return draw_keyed(key++, erase); }
  // The picture under the caller's layer key.
  std::vector<uint16_t> draw_keyed(uint64_t layer_key, uint16_t erase = 0) {
    table.put(next, test::kex1_end());
    renderer->set_modern_polygons(stored);
    RgbPicture out;
    std::string error;
    const Kex1Frame frame = table.frame(erase);
    EXPECT_TRUE(renderer->read_scaled_picture(scene.picture(), &frame, layer_key, 320, 224, out, error, nullptr))
        << error;
    return read_scaled_layer(*renderer);
  }
  static uint16_t at(const std::vector<uint16_t>& layer, int32_t x, int32_t y) { return layer[size_t(y) * 512 + x]; }
};

TEST_F(ModernPicture, APlainPolygonOnlyAFewUnitsFartherStillCovers) {
  const struct {
    float farther;
    uint16_t word;
  } cases[] = {{1.5f, 0x8002}, {2.5f, 0x8001}};
  for (const auto& c : cases) {
    table = {};
    stored.clear();
    next = 0;
    polygon(0x8001, square(10, 10, 30, 30, 10));
    polygon(0x8002, square(10, 10, 30, 30, 10 + c.farther));
    EXPECT_EQ(at(draw(), 20, 20), c.word) << c.farther << " farther";
  }
}

TEST_F(ModernPicture, ACarBodyOverABodyIsHiddenOnlyBeyondItsSmallTolerance) {
  const struct {
    float z;
    uint16_t word;
  } cases[] = {{100.3f, 0x8002}, {100.5f, 0x8001}};  // 100 + min(2, 100 / 256) = 100.39
  for (const auto& c : cases) {
    table = {};
    stored.clear();
    next = 0;
    ModernPolygon body = square(10, 10, 30, 30, 100), over = square(10, 10, 30, 30, c.z);
    body.solid() = over.solid() = 1;
    polygon(0x8001, body);
    polygon(0x8002, over);
    EXPECT_EQ(at(draw(), 20, 20), c.word) << c.z;
  }
}

TEST_F(ModernPicture, AFadeOfOneHalfDrawsThePixelsWhoseTableValueIsEightOrMore) {
  ModernPolygon p = square(0, 0, 16, 16, 10);
  p.fade() = 0.5f;
  polygon(0x801F, p);
  const auto layer = draw();
  for (int32_t y = 4; y < 8; ++y)
    for (int32_t x = 4; x < 8; ++x)
      EXPECT_EQ(at(layer, x, y), kBayer[(y & 3) * 4 + (x & 3)] >= 8 ? 0x801F : 0) << x << ", " << y;
}

TEST_F(ModernPicture, MoreThanSixteenFragmentsInAPixelAreSortedTheSlowWayToTheSameWord) {
  for (int count : {8, 9}) {  // two fragments a polygon at an inner pixel: 16, then 18
    table = {};
    stored.clear();
    next = 0;
    const DepthStats before = renderer->depth_stats();
    // One depth: each polygon covers the one before, so only the replay's order gives the last one's word.
    for (int i = 0; i < count; ++i) polygon(uint16_t(0x8001 + i), square(10, 10, 30, 30, 10));
    EXPECT_EQ(at(draw(), 20, 20), 0x8000 + count) << count;
    const DepthStats after = renderer->depth_stats();
    EXPECT_EQ(after.most_in_pixel, uint64_t(2 * count)) << count;
    EXPECT_EQ(after.slow_sorted_pixels > before.slow_sorted_pixels, count == 9) << count;
  }
}

TEST_F(ModernPicture, AFlatRecordAlwaysWinsAndLeavesTheDepthAsItWas) {
  command(0x8004, 200, 100, 209, 109);  // drawn in order before the first 3D polygon, which starts the lists
  polygon(0x8001, square(10, 10, 30, 30, 10));
  command(0x8002, 15, 15, 24, 24);  // flat: a rectangle over 15..25
  polygon(0x8003, square(10, 10, 30, 30, 15));
  const auto layer = draw();
  EXPECT_EQ(at(layer, 20, 20), 0x8002);  // the farther polygon stays hidden by the first one's depth
  EXPECT_EQ(at(layer, 12, 12), 0x8001);
  EXPECT_EQ(at(layer, 14, 20), 0x8001);  // the flat record is not grown
  EXPECT_EQ(at(layer, 25, 20), 0x8001);
  EXPECT_EQ(at(layer, 205, 105), 0x8004);
}

TEST_F(ModernPicture, APolygonWithoutAreaIsNotDilated) {
  ModernPolygon line = square(10, 10, 30, 10, 10);
  line.corner[3] = {15, -10, 10, 0};
  polygon(0x8001, line);
  const auto layer = draw();
  EXPECT_EQ(std::count(layer.begin(), layer.end(), 0x8001), 0);
}

TEST_F(ModernPicture, AStoredMarkerRemovesItsCommand) {
  ModernPolygon marker;
  marker.kind = -1;
  command(0x8001, 10, 10, 20, 20, {marker});
  command(0x8002, 30, 10, 40, 20);
  const auto layer = draw(0x1234);
  EXPECT_EQ(at(layer, 15, 15), 0x1234);
  EXPECT_EQ(at(layer, 35, 15), 0x8002);
  EXPECT_EQ(renderer->modern_list().size(), 1u);
}

TEST_F(ModernPicture, ATableWithoutCommandsLeavesTheEraseColour) {
  const DepthStats before = renderer->depth_stats();
  const auto layer = draw(0x1234);
  EXPECT_EQ(std::count(layer.begin(), layer.end(), 0x1234), ptrdiff_t(layer.size()));
  EXPECT_TRUE(renderer->modern_list().empty());
  EXPECT_EQ(renderer->depth_stats().pictures, before.pictures);
}

TEST_F(ModernPicture, AnAxisAlignedTexturedSpriteAtOneTimesGivesTheChunkDrawnWords) {
  for (uint32_t t = 0; t < 16 * 8; ++t) table.texel(5, 0x2000, t, 0x8000 | (t * 37 & 0x7FFF));
  table.put(0, test::kex1_sprite(20, 30, 16, 8, 0x2000, 0).mode(0x28));
  table.put(32, test::kex1_end());
  next = 32;
  const auto modern = draw();
  renderer->set_widescreen(false);
  const auto chunks = draw();
  EXPECT_EQ(modern, chunks);
  EXPECT_EQ(at(chunks, 21, 30), 0x8025);
}

TEST_F(ModernPicture, AnOverflowingPictureIsDrawnAgainWithRoomToSpare) {
  for (int i = 0; i < 4; ++i) polygon(uint16_t(0x8001 + i), square(0, 0, 320, 224, 10.0f + 10.0f * i));
  const auto first = draw();
  const DepthStats stats = renderer->depth_stats();
  EXPECT_EQ(stats.pictures, 2u);
  EXPECT_EQ(stats.pictures_over_buffer, 1u);
  EXPECT_GE(renderer->fragment_capacity(), stats.most_in_picture);
  EXPECT_EQ(at(first, 100, 100), 0x8001);
  const auto again = draw();  // a new key: drawn once, with room
  EXPECT_EQ(renderer->depth_stats().pictures_over_buffer, 1u);
  EXPECT_EQ(first, again);
}

TEST_F(ModernPicture, TheTextureFilterClampsItsAnisotropyAndKeepsTheFragmentsWhileTheirSizeStays) {
  renderer->set_texture_filter(2, 40);
  EXPECT_EQ(renderer->anisotropy(), 16);
  renderer->set_texture_filter(1, 0);
  EXPECT_EQ(renderer->anisotropy(), 2);
  renderer->set_texture_filter(0, 8);
  polygon(0x8001, square(10, 10, 30, 30, 10));
  draw();
  EXPECT_TRUE(renderer->has_fragment_buffer());
  renderer->set_texture_filter(1, 8);  // fragments gain a colour word
  EXPECT_FALSE(renderer->has_fragment_buffer());
  draw();
  ASSERT_TRUE(renderer->has_fragment_buffer());
  renderer->set_texture_filter(2, 8);
  EXPECT_TRUE(renderer->has_fragment_buffer());
}

TEST_F(ModernPicture, WithoutOrderedViewsEveryDepthModeIsTheFallback) {
  const struct {
    int32_t mode;
    bool message;
  } cases[] = {{0, false}, {2, false}, {1, true}, {1, false}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(renderer->set_depth_mode(c.mode), 2) << c.mode;
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, c.message ? "video: depth = rov, but the adapter has no rasterizer-ordered views: the "
                                   "fallback draws\n"
                                 : "")
        << c.mode;
  }
  EXPECT_EQ(renderer->depth_stats().mode, 2);
}

// Filtered: a distorted sprite of an 8 x 2 texture of colour words (mode 5), 10 dots a texel, over a sprite
// layer shown in RGB with priority.
struct FilteredPicture : ModernPicture {
  static constexpr uint32_t kCharacter = 0x3000;

  void SetUp() override {
    ModernPicture::SetUp();
    scene.set("sprite.rgb", 1);
    scene.set("sprite.priority0", 7);
    renderer->set_texture_filter(1, 8);
  }
  void texel(uint32_t column, uint32_t row, uint32_t word) { table.texel(5, kCharacter, row * 8 + column, word); }
  void sprite() {
    test::Kex1Cmd c = test::kex1_quad(2, {0, 0, 1, 0, 1, 1, 0, 1}, 0).mode(0x28);
    c.srca = kCharacter / 8;
    c.size = 1 << 8 | 2;
    table.put(next, c);
    ModernPolygon p = square(100, 100, 180, 120, 10);
    p.anchor = next;
    stored.push_back(p);
    next += 32;
  }
  std::vector<uint32_t> colours() { return read_texture_words<uint32_t>(*renderer, renderer->kex1_colour_layer()); }
  // The colour word in the middle of a red particle, whose KEX1 word is drawn either way.
  uint32_t particle_colour() {
    ModernPolygon p = square(10, 10, 30, 30, 10);
    p.part() = 1;
    polygon(0x801F, p);
    EXPECT_EQ(at(draw(), 20, 20), 0x801F);
    return colours()[size_t(20) * 512 + 20];
  }
};

TEST_F(FilteredPicture, ATransparentNearestTexelUnderHalfCoverTakesTheHeaviestVisibleTexel) {
  texel(1, 0, 0x8001);
  texel(0, 1, 0x8002);
  texel(1, 1, 0x8003);
  sprite();
  // At (108, 108) the texel position is (0.85, 0.85): texel (0, 0) is nearest and transparent, the others
  // weigh 0.2275, 0.2275 and 0.1225.
  EXPECT_EQ(at(draw(), 108, 108), 0x8001);
  renderer->set_texture_filter(0, 8);
  EXPECT_EQ(at(draw(), 108, 108), 0);
}

TEST_F(FilteredPicture, TheColourBetweenTwoTexelsIsTheirWeightedMean) {
  for (uint32_t row : {0u, 1u}) {
    texel(0, row, 0x801F);             // red 248
    texel(1, row, 0x8000 | 31 << 10);  // blue 248
  }
  sprite();
  const auto words = draw();
  // At (109, 105) the texel position is (0.95, 0.55): 0.55 of texel 0 and 0.45 of texel 1.
  EXPECT_EQ(at(words, 109, 105), 0x801F);
  const auto colour = colours();
  ASSERT_EQ(colour.size(), words.size());
  EXPECT_EQ(colour[size_t(105) * 512 + 109], 0x80000000u | 0x01000000u | 136u << 16 | 112u);
  EXPECT_EQ(colour[size_t(10) * 512 + 10], 0u);  // nothing drawn there
}

TEST_F(FilteredPicture, AParticleHasNoTrueColourWithoutTheDustFilter) { EXPECT_EQ(particle_colour(), 0u); }

TEST_F(FilteredPicture, UnderOneKeyNewVideoRamAndPaletteRedrawOnlyWhenFiltering) {
  texel(0, 0, 0x8001);
  sprite();
  EXPECT_EQ(at(draw_keyed(7), 100, 100), 0x8001);
  texel(0, 0, 0x8002);
  scene.cram15(3, 0x1234);
  EXPECT_EQ(at(draw_keyed(7), 100, 100), 0x8002);
  renderer->set_texture_filter(0, 8);
  EXPECT_EQ(at(draw_keyed(8), 100, 100), 0x8002);
  texel(0, 0, 0x8003);
  scene.cram15(3, 0x4321);
  EXPECT_EQ(at(draw_keyed(8), 100, 100), 0x8002);  // nearest: the layer drawn for the key stays
}

// A palette word's true colour by the sprite data type, the colour RAM mode and offset and the priority
// register its priority bits select: none when that priority is 0.
TEST_F(FilteredPicture, APaletteWordTakesItsColourAndPriorityFromTheRegisters) {
  const struct {
    const char* what;
    uint16_t word;
    std::vector<std::pair<const char*, uint32_t>> registers;
    uint32_t colour;
  } cases[] = {
      {"type 0, priority 1", 0x4005, {{"sprite.priority1", 3}}, 0x800000F8},
      {"type 0, priority 1 at 0", 0x4005, {{"sprite.priority1", 0}}, 0},
      {"type 7, priority 5", 0x5005, {{"sprite.type", 7}, {"sprite.priority5", 6}}, 0x800000F8},
      {"type 7, priority 6 at 0", 0x6005, {{"sprite.type", 7}, {"sprite.priority5", 6}}, 0},
      {"colour RAM offset 1", 0x0013, {{"sprite.cram_offset", 1}}, 0x8000F800},
      {"colour RAM mode 2", 0x0013, {{"cram_mode", 2}}, 0x81010203},
  };
  for (const auto& c : cases) {
    scene = test::kex2_scene();
    scene.set("sprite.priority0", 7);
    scene.cram15(5, 0x7C00);         // blue 248
    scene.cram15(19 + 256, 0x03E0);  // green 248
    scene.cram24(19, 1, 2, 3, true);  // in 32-bit entries, clear of the two above
    for (const auto& [name, value] : c.registers) scene.set(name, value);
    const ModernPolygon p = square(100, 100, 120, 120, 10);
    stored.clear();
    table = Kex1Table();
    next = 0;
    polygon(c.word, p);
    EXPECT_EQ(at(draw(), 110, 110), c.word) << c.what;
    EXPECT_EQ(colours()[size_t(110) * 512 + 110], c.colour) << c.what;
  }
}

// A gouraud-shaded word: each channel moved by its table value at the pixel's place on the polygon, the same
// for the nearest word and the filtered one.
TEST_F(FilteredPicture, AGouraudPolygonShadesItsWordByTheCornersTable) {
  ModernPolygon p = square(100, 100, 120, 120, 10);
  p.gouraud_on = 1;
  p.gouraud = {31u | 16u << 5 | 24u << 10, 16u | 16u << 5 | 16u << 10, 16u | 16u << 5 | 16u << 10,
               16u | 16u << 5 | 16u << 10};
  p.anchor = next;
  stored.push_back(p);
  table.put(next, test::kex1_quad(4, {0, 0, 1, 0, 1, 1, 0, 1}, 0x8000 | 10 | 10 << 5 | 10 << 10).mode(4));
  next += 32;
  // At (110, 110), (s, t) = (0.525, 0.525): red 16 + 15 x 0.475 x 0.475 = 19.4, blue 16 + 8 x 0.2256 = 17.8.
  const uint16_t shaded = 0x8000 | 13 | 10 << 5 | 12 << 10;
  for (int32_t filter : {0, 1}) {
    renderer->set_texture_filter(filter, 8);
    EXPECT_EQ(at(draw(), 110, 110), shaded) << "filter " << filter;
  }
}

struct DustFilteredPicture : FilteredPicture {
  void SetUp() override {
    setenv("KELVARN_DUST_FILTER", "1", 1);
    FilteredPicture::SetUp();
    unsetenv("KELVARN_DUST_FILTER");
  }
};

TEST_F(DustFilteredPicture, AParticleHasItsTrueColourWithTheDustFilter) {
  EXPECT_EQ(particle_colour(), 0x81F80000u);  // red 248 with its top bit
}

// A captured frame's placed polygon drawn at its insertion chunk: the chunks before it under it, those after
// it over it (the run after the insertion starting at its first instance).
TEST_F(ModernPicture, APlacedPolygonIsDrawnBetweenTheChunksBeforeAndAfterItsInsertion) {
  renderer->set_widescreen(false);
  command(0x8001, 10, 10, 29, 29);
  command(0x8003, 25, 25, 39, 39);
  draw();  // the lists and video RAM uploaded, the layer made
  const ScaleInfo scale = scale_info(320, 224, 320, 224, renderer->device().caps().maxStorageBufferRange / 8);
  Kex1Lists lists = parse_scaled_kex1_commands(table.image(), scale, kKex1CommandLimit);
  lists.insertion_chunk = int32_t(std::count_if(lists.chunks.begin(), lists.chunks.end(),
                                                [&](const Chunk& c) { return lists.lines[c.line_index].prim == 0; }));
  Captured3DFrame frame;
  ModernPolygon p = square(20, 20, 35, 35, 10);
  p.kind = 1;
  p.colr = 0x8002;
  p.native_clip = {0, 0, 319, 223};
  frame.polygons = {p};
  tovrel::rhi::Device& device = renderer->device();
  tovrel::rhi::Texture& layer = *renderer->scaled_kex1_framebuffer();
  tovrel::rhi::CommandList& list = device.beginCommandList();
  list.use(layer, tovrel::rhi::UseRenderTarget, -1);
  const float clear[4] = {};
  list.clearColor(layer, clear);
  renderer->draw_modern_chunks(list, lists, frame, scale, nullptr);
  list.use(layer, tovrel::rhi::UseSampled, -1);
  device.wait(device.submit(list));
  const auto words = read_scaled_layer(*renderer);
  EXPECT_EQ(at(words, 15, 15), 0x8001);
  EXPECT_EQ(at(words, 22, 22), 0x8002);
  EXPECT_EQ(at(words, 27, 27), 0x8003);
  EXPECT_EQ(at(words, 33, 22), 0x8002);
  EXPECT_EQ(at(words, 5, 5), 0);
}

// A captured frame with the modern flag, 16 extra columns each side: its replaced command is the placement,
// drawn as its polygons between the chunks before and after it, the command itself not drawn; the side-column
// entries keyed to it fall before and after the placement. Filtered, the pass has the colour layer as its
// second target and the chunks run through "kex1xc ps": a chunk over a polygon leaves no true colour.
TEST_F(ModernPicture, ACapturedFramesModernPolygonsAreDrawnBetweenItsChunks) {
  table.put(next, test::kex1_system_clip(319, 223));  // reaches the right column: 319 + 2 x 16
  next += 32;
  command(0x8001, 10, 10, 29, 29);
  const uint32_t replaced = next;
  command(0x8005, 50, 50, 59, 59);
  command(0x8003, 25, 25, 39, 39);
  table.put(next, test::kex1_end());
  Captured3DFrame frame;
  frame.extra_columns = 16;
  frame.modern = true;
  frame.hud = 1;
  frame.serial = 1;
  frame.replaced = {replaced};
  auto side = [replaced](uint16_t word, int32_t y0) {
    Kex1Table one;
    one.put(0, test::kex1_quad(4, {-16, y0, -1, y0, -1, 120, -16, 120}, word));  // the left column
    WideCommand w;
    w.address = replaced;
    std::copy_n(one.vram.begin(), w.command.size(), w.command.begin());
    return w;
  };
  frame.insert_before = {side(0x8004, 100)};
  frame.insert_after = {side(0x8006, 110)};
  for (ModernPolygon p : {square(20, 20, 35, 35, 10), square(-12, 100, -4, 120, 10)}) {
    p.kind = 1;
    p.colr = 0x8002;
    p.anchor = replaced;
    p.seen = 0;  // as the builder leaves it: the walk places it
    frame.polygons.push_back(p);
  }
  scene.set("sprite.rgb", 1);  // the words shown in RGB with priority: a polygon's word has a true colour
  scene.set("sprite.priority0", 7);
  // In the wide picture, x moved right by the 16 columns.
  const struct {
    int32_t x, y;
    uint16_t word;
    const char* what;
  } cases[] = {
      {31, 15, 0x8001, "the chunk before"},       {38, 22, 0x8002, "the polygon over the chunk before"},
      {43, 27, 0x8003, "the chunk after over it"}, {49, 22, 0x8002, "the polygon alone"},
      {71, 55, 0, "the replaced command"},       {2, 105, 0x8004, "the entry before"},
      {8, 105, 0x8002, "the polygon over it"},    {8, 115, 0x8006, "the entry after over the polygon"},
  };
  for (int32_t filter : {0, 1}) {
    renderer->set_texture_filter(filter, 8);
    RgbPicture out;
    std::string error;
    const Kex1Frame kex1 = table.frame(0);
    ASSERT_TRUE(renderer->read_scaled_picture(scene.picture(), &kex1, key++, 352, 224, out, error, &frame)) << error;
    const std::vector<uint16_t> words = read_scaled_layer(*renderer);
    for (const auto& c : cases) EXPECT_EQ(at(words, c.x, c.y), c.word) << c.what << ", filter " << filter;
    ASSERT_EQ(renderer->colour_layer_on(), filter != 0);
    if (filter == 0) continue;
    const auto colours = read_texture_words<uint32_t>(*renderer, renderer->kex1_colour_layer());
    EXPECT_NE(colours[22 * 512 + 38], 0u);  // the polygon's true colour
    EXPECT_EQ(colours[27 * 512 + 43], 0u);  // the chunk after it
  }
}

// The scan alone, its marks written ("v").
struct SliverScan : LavapipeRenderer {
  void SetUp() override {
    setenv("KELVARN_SLIVER_SCAN", "v", 1);
    LavapipeRenderer::SetUp();
    unsetenv("KELVARN_SLIVER_SCAN");
  }
};

TEST_F(SliverScan, AOneDotGapBetweenNearerSurfacesIsCountedAndMarked) {
  ASSERT_TRUE(renderer->has_scan_pipelines());
  constexpr int32_t w = 8, h = 5;
  std::vector<float> depth(w * h, 10.0f);
  for (int32_t y = 0; y < h; ++y) depth[size_t(y) * w + 3] = y < 3 ? 3.0e38f : 50.0f;  // empty, then covered
  std::vector<uint16_t> words;
  uint32_t counts[2] = {};
  std::string error;
  ASSERT_TRUE(renderer->scan_for_tests(depth, w, h, 1, 1, words, counts, error)) << error;
  EXPECT_EQ(counts[0], 3u);
  EXPECT_EQ(counts[1], 2u);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      EXPECT_EQ(words[size_t(y) * w + x], x != 3 ? 0 : y < 3 ? 0xFC00 : 0x83E0) << x << ", " << y;
}

}  // namespace
}  // namespace kelvarn::gfx

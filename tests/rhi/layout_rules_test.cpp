// Layout validity, sameness and the cache of what layouts are made into.
#include <gtest/gtest.h>

#include <string>

#include "rhi/layout_rules.h"
#include "rhi/rhi_error.h"

namespace tovrel::rhi {
namespace {

Layout constants(uint8_t entries, uint8_t each) {
  Layout l;
  l.name = "constants";
  l.count = entries;
  for (uint8_t i = 0; i < entries; ++i) l.entries[i] = {EntryKind::RootConstants, i, each, Visibility::All};
  return l;
}

bool valid(const Layout& l) {
  try {
    validateLayout(l);
    return true;
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(std::string("layout '") + l.name + "' is not valid", 0), 0u);
    return false;
  }
}

TEST(LayoutRules, Validity) {
  EXPECT_FALSE(valid(constants(16, 4)));  // 66 slots
  EXPECT_TRUE(valid(constants(16, 3)));   // 50
  EXPECT_TRUE(valid(constants(0, 0)));

  Layout twice = constants(2, 1);
  twice.entries[1].reg = 0;  // b0 twice
  EXPECT_FALSE(valid(twice));
  twice.entries[1].kind = EntryKind::ReadOnlyBuffer;  // b0 and t0
  EXPECT_TRUE(valid(twice));
  twice.entries[1].kind = EntryKind(5);
  EXPECT_FALSE(valid(twice));
  twice.entries[1] = {EntryKind::StorageBuffer, 31, 0, Visibility(3)};
  EXPECT_FALSE(valid(twice));
  twice.entries[1].visibility = Visibility::Pixel;
  EXPECT_TRUE(valid(twice));
  twice.entries[1].reg = 32;
  EXPECT_FALSE(valid(twice));
  // Textures take the buffers' registers: t0 and t0, u0 and u0 collide; a texture and a storage texture do not.
  Layout textures = constants(3, 1);
  textures.entries[1] = {EntryKind::ReadOnlyBuffer, 0, 0, Visibility::All};
  textures.entries[2] = {EntryKind::Texture, 0, 0, Visibility::All};
  EXPECT_FALSE(valid(textures));
  textures.entries[1].kind = EntryKind::StorageBuffer;
  EXPECT_TRUE(valid(textures));
  textures.entries[2].kind = EntryKind::StorageTexture;
  EXPECT_FALSE(valid(textures));
  textures.entries[1].kind = EntryKind::Texture;
  EXPECT_TRUE(valid(textures));
  // A texture entry takes one slot, a buffer entry two: 62 slots of constants and the heap leave room for two
  // textures, not for a texture and a buffer.
  Layout full = constants(16, 4);
  full.entries[0].count = 8;
  full.entries[14] = {EntryKind::Texture, 0, 0, Visibility::All};
  full.entries[15] = {EntryKind::StorageTexture, 0, 0, Visibility::All};
  EXPECT_TRUE(valid(full));
  full.entries[15].kind = EntryKind::StorageBuffer;
  EXPECT_FALSE(valid(full));
  Layout many = constants(16, 1);
  many.count = 17;
  EXPECT_FALSE(valid(many));
}

TEST(LayoutRules, SamenessIgnoresNamesAndUnusedEntries) {
  Layout a = constants(2, 4), b = constants(2, 4);
  b.name = "other";
  b.entries[5] = {EntryKind::StorageBuffer, 9, 0, Visibility::Vertex};  // past the count
  EXPECT_TRUE(sameLayout(a, b));
  b.graphics = true;
  EXPECT_FALSE(sameLayout(a, b));
  b.graphics = false;
  b.entries[1].count = 3;
  EXPECT_FALSE(sameLayout(a, b));

  LayoutCache<int> cache;
  int made = 0;
  auto make = [&](const Layout&) { return std::make_unique<int>(made++); };
  Layout renamed = a;
  renamed.name = "renamed";
  EXPECT_EQ(&cache.get(a, make), &cache.get(renamed, make));
  EXPECT_THROW(cache.get(constants(16, 4), make), Error);
  EXPECT_THROW(cache.get(constants(16, 4), make), Error);  // not kept: fails again
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace tovrel::rhi

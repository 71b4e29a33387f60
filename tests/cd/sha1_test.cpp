/*
 * Checks SHA-1 digests of two short inputs and of a million bytes fed in pieces.
 */
#include "cd/sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarn::cd {
namespace {

TEST(Sha1, KnownDigestsWholeAndInPieces) {
  EXPECT_EQ(sha1_hex("", 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1_hex("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
  Sha1 pieces;
  const std::string a(1000, 'a');
  // 1000 is no multiple of the 64-byte block, so partial blocks carry over between updates.
  for (int i = 0; i < 1000; ++i) pieces.update(a.data(), a.size());
  EXPECT_EQ(pieces.hex_digest(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

}  // namespace
}  // namespace kelvarn::cd

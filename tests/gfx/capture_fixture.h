#pragma once
// A capture as at start, off and empty, for every test; a fresh Machine for the game's tables.
#include <gtest/gtest.h>

#include "gfx/capture_state.h"
#include "machine/machine.h"

namespace kelvarn::gfx {

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_capture_for_tests();
    orv::Machine::reset_for_tests();
  }
  void TearDown() override { reset_capture_for_tests(); }

  CaptureState& state = capture_state();
  orv::Machine& m = orv::Machine::instance();
};

}  // namespace kelvarn::gfx

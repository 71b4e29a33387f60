#pragma once
// A fresh Machine with the car code's game data written: the fixture of the car routines' tests.
#include "game/port_test_support.h"
#include "support/game_data.h"

namespace kelvarn::game {

class CarBenchTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    test::GameData::write();
  }
};

}  // namespace kelvarn::game

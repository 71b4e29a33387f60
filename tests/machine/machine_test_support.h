#pragma once
// A clean Machine for every test, with fatal errors thrown so that a test can observe them.
#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"

namespace kelvarn::orv {

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine::reset_for_tests();
    throw_fatal_errors = true;
  }
  void TearDown() override { throw_fatal_errors = false; }

  Machine& m = Machine::instance();
};

// The message of the FatalError that f raises, or a marker text when it raises none.
template <typename F>
std::string fatal_message(F&& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.message;
  }
  return "<no fatal error>";
}

}  // namespace kelvarn::orv

#pragma once
// A fresh Machine with its devices for every test of the ported routines, fatal errors thrown.
#include <gtest/gtest.h>

#include <string>

#include "machine/devices.h"
#include "machine/machine.h"

namespace kelvarn::game {

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::Machine::reset_for_tests();
    orv::attach_devices(m);
    orv::throw_fatal_errors = true;
  }
  void TearDown() override { orv::throw_fatal_errors = false; }

  orv::Machine& m = orv::Machine::instance();
};

// The message of the FatalError that f raises, or a marker text when it raises none.
template <typename F>
std::string fatal_text(F&& f) {
  try {
    f();
  } catch (const orv::FatalError& e) {
    return e.message;
  }
  return "<no fatal error>";
}

}  // namespace kelvarn::game

#pragma once
// A Machine stepped by hand, field by field, with a run tracer as its per-field hook, writing
// into a fresh temporary output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/input_script_reader.h"
#include "app/trace_step.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "support/temp_dir.h"

namespace kelvarn::app {

class TraceFixture : public testing::Test {
 protected:
  void SetUp() override {
    orv::Machine::reset_for_tests();
    orv::attach_devices(m);
    out = temp / "out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    options.out = out.string();
  }
  void TearDown() override {
    m.per_field_hook = nullptr;
    tracer.reset();
    orv::Machine::reset_for_tests();
  }

  // Builds the tracer from the options (and script text), opens its logs and installs it.
  void start(std::string_view script_text = "") {
    InputScript script;
    std::string error;
    ASSERT_TRUE(parse_input_script(script_text, "script", script, error)) << error;
    tracer = std::make_unique<FieldTracer>(options, std::move(script), std::move(align));
    ASSERT_TRUE(tracer->open_logs(error)) << error;
    m.per_field_hook = [this](orv::Machine& machine) { tracer->step(machine); };
  }

  void field() {
    orv::vblank_out(m);
    orv::vblank_in(m);
  }
  void fields(int n) {
    for (int i = 0; i < n; ++i) field();
  }

  std::string log(const char* name) {
    tracer->close_logs();
    std::ifstream file(out / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  void set_scene(uint32_t mode, uint8_t race_state = 0) {
    m.write32(0x060A001C, mode);
    m.write8(0x060AA807, race_state);
  }

  orv::Machine& m = orv::Machine::instance();
  test::TempDir temp;
  std::filesystem::path out;
  RunOptions options;
  InputAlign align;
  std::unique_ptr<FieldTracer> tracer;
};

}  // namespace kelvarn::app

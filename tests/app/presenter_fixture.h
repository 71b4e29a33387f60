#pragma once
// A machine with its devices, the fake window, sound output and renderer on a virtual clock, and
// a presenter built over them on demand.
#include <gtest/gtest.h>

#include <memory>

#include "app/presenter.h"
#include "machine/devices.h"
#include "machine/kex1_device.h"
#include "machine/machine.h"
#include "support/fake_host.h"
#include "support/fake_renderer.h"
#include "support/virtual_clock.h"

namespace kelvarn::app {

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::Machine::reset_for_tests();
    orv::attach_devices(m);
    ::setenv("KELVARN_PRESENT_PRIORITY", "0", 1);
  }
  void TearDown() override {
    for (const char* name : {"KELVARN_PRESENT", "KELVARN_PRESENT_OFFSET_US", "KELVARN_PRESENT_SPIN_US",
                             "KELVARN_PRESENT_PRIORITY", "KELVARN_GPU_FROM"})
      ::unsetenv(name);
  }

  Presenter& make(int32_t resolution = 0, int32_t renderer_kind = 0, bool crt_beam = false,
                  FrameLog* log = nullptr, double aspect = 4.0 / 3.0) {
    gfx::DisplayParams params;
    presenter = std::make_unique<Presenter>(&window, &renderer, &audio, aspect, log, resolution, 0, renderer_kind,
                                            params, crt_beam, clock, hooks);
    return *presenter;
  }

  // A scaled CRT picture with the beam asked for.
  Presenter& make_beam() {
    gfx::DisplayParams params;
    params.display = 1;
    presenter = std::make_unique<Presenter>(&window, &renderer, &audio, 4.0 / 3.0, nullptr, 2, 0, 0, params, true,
                                            clock, hooks);
    return *presenter;
  }

  // Gives KEX1 a captured frame with the number.
  void kex1_frame(uint64_t number) {
    auto* kex1 = dynamic_cast<orv::Kex1Device*>(m.device_at(orv::Kex1Device::kBase));
    kex1->displayed.vram.assign(0x80000, 0);
    kex1->displayed.erase_colour = 0x8000;
    kex1->frame_changes = number;
  }

  void field() {
    m.field += 1;
    presenter->present_field(m);
  }

  orv::Machine& m = orv::Machine::instance();
  test::VirtualClock clock;
  test::FakeWindow window;
  test::FakeAudio audio;
  test::FakeRenderer renderer{clock};
  ModernHooks hooks;
  std::unique_ptr<Presenter> presenter;
};

}  // namespace kelvarn::app

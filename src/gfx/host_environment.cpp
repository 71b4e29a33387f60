#include "gfx/host_environment.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace kelvarn::gfx {
namespace {

struct Switch {
  const char* name;
  std::optional<bool> value;

  bool get() {
    if (!value) value = std::getenv(name) != nullptr;
    return *value;
  }
};

Switch g_fade_off{"KELVARN_FADE_OFF", {}};
Switch g_fade_log{"KELVARN_FADE_LOG", {}};
Switch g_step1{"KELVARN_STEP1", {}};
Switch g_far_survey{"KELVARN_FAR_SURVEY", {}};
Switch g_cars{"KELVARN_CARS", {}};
Switch g_car_check{"KELVARN_CAR_CHECK", {}};
Switch g_car_edge{"KELVARN_CAR_EDGE", {}};
Switch g_anim_debug{"KELVARN_ANIM_DEBUG", {}};
std::optional<bool> g_host_car_lod;

}  // namespace

bool fade_off() { return g_fade_off.get(); }
bool fade_log() { return g_fade_log.get(); }
bool step1_enabled() { return g_step1.get(); }
bool far_survey_enabled() { return g_far_survey.get(); }
bool car_models_log() { return g_cars.get(); }
bool car_check_enabled() { return g_car_check.get(); }
bool car_edge_enabled() { return g_car_edge.get(); }
bool anim_debug_enabled() { return g_anim_debug.get(); }

bool host_car_lod() {
  if (!g_host_car_lod) {
    const char* value = std::getenv("KELVARN_CAR_LOD");
    g_host_car_lod = !value || std::strcmp(value, "game") != 0;
  }
  return *g_host_car_lod;
}

void reset_environment_switches_for_tests() {
  for (Switch* s : {&g_fade_off, &g_fade_log, &g_step1, &g_far_survey, &g_cars, &g_car_check, &g_car_edge,
                    &g_anim_debug})
    s->value.reset();
  g_host_car_lod.reset();
}

}  // namespace kelvarn::gfx

/*
 * Answers environment lookups from cached values, so a variable changed after its first use has no
 * effect until the test reset. The plain switches share one small type that tests for presence,
 * while the car detail and the survey field parse their text and keep caches of their own.
 */
#include "gfx/host_environment.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kelvarn::gfx {
namespace {

struct Switch {
  const char* name;
  std::optional<bool> value;

  // Presence alone counts: a variable set to 0 or to an empty text still switches on. An empty
  // optional means not looked up yet, which differs from a cached false.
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
Switch g_object_check{"KELVARN_OBJ_CHECK", {}};
Switch g_penetration{"KELVARN_PEN", {}};
std::optional<bool> g_host_car_lod;
std::optional<uint64_t> g_far_survey_field;

}  // namespace

bool fade_off() { return g_fade_off.get(); }
bool fade_log() { return g_fade_log.get(); }
bool step1_enabled() { return g_step1.get(); }
bool far_survey_enabled() { return g_far_survey.get(); }
bool car_models_log() { return g_cars.get(); }
bool car_check_enabled() { return g_car_check.get(); }
bool car_edge_enabled() { return g_car_edge.get(); }
bool anim_debug_enabled() { return g_anim_debug.get(); }
bool object_check_enabled() { return g_object_check.get(); }
bool penetration_enabled() { return g_penetration.get(); }

bool host_car_lod() {
  if (!g_host_car_lod) {
    const char* value = std::getenv("KELVARN_CAR_LOD");
    g_host_car_lod = !value || std::strcmp(value, "game") != 0;
  }
  return *g_host_car_lod;
}

uint64_t far_survey_field() {
  if (!g_far_survey_field) {
    const char* value = std::getenv("KELVARN_FAR_SURVEY");
    uint64_t field = 0;
    if (value) {
      const char* end = value + std::strlen(value);
      const auto [stop, error] = std::from_chars(value, end, field);
      // from_chars stops without an error at the first character that is not a digit, so the end
      // is tested too: 120 gives 120, but 120x gives 0, as does a number too large for 64 bits.
      if (error != std::errc{} || stop != end) field = 0;
    }
    g_far_survey_field = field;
  }
  return *g_far_survey_field;
}

// A new switch has to be added to this list, or its cached value outlives the reset.
void reset_environment_switches_for_tests() {
  for (Switch* s : {&g_fade_off, &g_fade_log, &g_step1, &g_far_survey, &g_cars, &g_car_check, &g_car_edge,
                    &g_anim_debug, &g_object_check, &g_penetration})
    s->value.reset();
  g_host_car_lod.reset();
  g_far_survey_field.reset();
}

}  // namespace kelvarn::gfx

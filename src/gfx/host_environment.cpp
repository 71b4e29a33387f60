#include "gfx/host_environment.h"

#include <cstdlib>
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

}  // namespace

bool fade_off() { return g_fade_off.get(); }
bool fade_log() { return g_fade_log.get(); }
bool step1_enabled() { return g_step1.get(); }
bool far_survey_enabled() { return g_far_survey.get(); }

void reset_environment_switches_for_tests() {
  for (Switch* s : {&g_fade_off, &g_fade_log, &g_step1, &g_far_survey}) s->value.reset();
}

}  // namespace kelvarn::gfx

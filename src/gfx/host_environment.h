#pragma once
// Host drawing's diagnostic switches from the environment, each looked up once at first use.
namespace kelvarn::gfx {

bool fade_off();            // KELVARN_FADE_OFF: the backdrop rule fades nothing
bool fade_log();            // KELVARN_FADE_LOG: the backdrop rule writes its decisions
bool step1_enabled();       // KELVARN_STEP1: the comparison counts of the host's drawing
bool far_survey_enabled();  // KELVARN_FAR_SURVEY: the survey of far course blocks

// Tests: the next call of each looks the environment up again.
void reset_environment_switches_for_tests();

}  // namespace kelvarn::gfx

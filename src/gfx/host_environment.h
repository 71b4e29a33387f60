#pragma once
// Host drawing's diagnostic switches from the environment, each looked up once at first use.
#include <cstdint>

namespace kelvarn::gfx {

bool fade_off();            // KELVARN_FADE_OFF: the backdrop rule fades nothing
bool fade_log();            // KELVARN_FADE_LOG: the backdrop rule writes its decisions
bool step1_enabled();       // KELVARN_STEP1: the comparison counts of the host's drawing
bool far_survey_enabled();  // KELVARN_FAR_SURVEY: the survey of far course blocks
bool car_models_log();      // KELVARN_CARS: each car model printed the first time it is seen
bool car_check_enabled();   // KELVARN_CAR_CHECK: every car drawn again to compare with the game's
bool car_edge_enabled();    // KELVARN_CAR_EDGE: a line per car drawn in the strips or out of sight
bool host_car_lod();        // KELVARN_CAR_LOD other than "game": cars at the host's best detail
bool anim_debug_enabled();    // KELVARN_ANIM_DEBUG: a line per animated node the host draws or substitutes
bool object_check_enabled();  // KELVARN_OBJ_CHECK: the host's object re-draws checked against the game's
bool penetration_enabled();   // KELVARN_PEN: how deep car corners reach behind the course
// KELVARN_FAR_SURVEY as an unsigned decimal number: the field of the survey's block lines; 0 when
// unset or not wholly such a number.
uint64_t far_survey_field();

// Tests: the next call of each looks the environment up again.
void reset_environment_switches_for_tests();

}  // namespace kelvarn::gfx

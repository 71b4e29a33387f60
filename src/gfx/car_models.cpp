/*
 * Adds model addresses to three sets in the host draw state and looks them up there. A wheel goes
 * into bodies as well as wheels, so is_car_model holds for it too, while a model noted as a shadow
 * is added to neither. Nothing here takes an address out again.
 */
#include "gfx/car_models.h"

#include <cstdio>
#include <cstring>

#include "game/port/page_06010000.h"
#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {

using game::CarModelSet;

bool is_car_model(uint32_t model) { return host_draw_state().car_models.bodies.contains(model); }

bool is_wheel_model(uint32_t model) { return host_draw_state().car_models.wheels.contains(model); }

void note_car_model(uint32_t car, const char* name, uint32_t model) {
  if (model == 0) return;
  CarModelSets& sets = host_draw_state().car_models;
  // insert tells whether the address was new, so a model already entered, under another name or by
  // the host's drawing, is not printed.
  const bool first = sets.all.insert(model).second;
  if (std::strcmp(name, "shadow") != 0) sets.bodies.insert(model);
  if (std::strcmp(name, "wheel") == 0) sets.wheels.insert(model);
  if (first && car_models_log()) std::fprintf(stderr, "car: object %08x %s model %08x\n", car, name, model);
}

void note_car_models(uint32_t model_set, uint32_t car) {
  if (!capture_enabled()) return;
  note_car_model(car, "body", read_work32(model_set + CarModelSet::kBody));
  note_car_model(car, "extra", read_work32(model_set + CarModelSet::kExtra));
  note_car_model(car, "shadow", read_work32(model_set + CarModelSet::kShadow));
  const uint32_t wheels = read_work32(model_set + CarModelSet::kWheels);
  for (uint32_t i = 0; i < 4; ++i) note_car_model(car, "wheel", read_work32(wheels + 4 * i));
}

// Takes the model as given, so callers sort out 0 beforehand; entering it in all is left to
// draw_car_model.
void enter_car_body(uint32_t model, bool wheel) {
  CarModelSets& sets = host_draw_state().car_models;
  sets.bodies.insert(model);
  if (wheel) sets.wheels.insert(model);
}

}  // namespace kelvarn::gfx

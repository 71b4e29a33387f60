#pragma once
// The car model sets: the guest addresses of every car body, extra part, wheel and shadow model
// seen in the process, entered when the game draws a car's models and when the host draws a car.
// The picture build and the model draw tell car polygons apart by them.
#include <cstdint>

namespace kelvarn::gfx {

// A body, extra part or wheel (not a shadow).
bool is_car_model(uint32_t model);
bool is_wheel_model(uint32_t model);

// A model of a car under a part name ("body", "extra", "shadow", "wheel"); 0 is ignored. Printed
// with KELVARN_CARS the first time it is seen.
void note_car_model(uint32_t car, const char* name, uint32_t model);
// Every model of a car's model set, while the capture is on.
void note_car_models(uint32_t model_set, uint32_t car);
// A model the host draws as a car's body, extra part or wheel (wheel also a wheel).
void enter_car_body(uint32_t model, bool wheel);

}  // namespace kelvarn::gfx

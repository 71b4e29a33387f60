#pragma once
// A scripted drive of the oval MiniCourse: its centreline and a car pose along it.
#include "support/car_image.h"

namespace kelvarn::test {

// The oval's centreline (as MiniCourse builds it) at station s, 0 to 128 (wrapping).
void oval_centre(double s, double& x, double& z);

// Places the car on the centreline at station s, facing along it, with the step to the next
// station as its velocity (car units per 30 Hz step). The test's engine and tyre data cannot yet
// steer a car round the oval, so the pose is scripted; the step, section search and race rules
// then run on it as in a race.
void place_on_centreline(const CarImage& car, double s, double ds);

}  // namespace kelvarn::test

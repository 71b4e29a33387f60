#pragma once
// The car field of a championship race on the oval MiniCourse, for the race tests and the car-work
// benchmark: player car 1 driven along the centreline through its real controllers (the routines
// of other subsystems as recording stubs), eight CPU cars from the championship grid around
// place 5 through theirs, and the places step.
#include <cstdint>

#include "support/car_image.h"

namespace kelvarn::test {

class ChampionshipField {
 public:
  static constexpr double kStationsPerStep = 0.15;  // the player's 1.2 car units a step
  static constexpr double kStart = 12;               // on the first straight, route point 28

  // On a fresh Machine with its devices and GameData written: the course, the player's first
  // step and start, and the grid.
  void set_up();
  // Field n of car work: the player car on its script, the CPU cars, the places.
  void field(int n);

 private:
  CarImage car_;
};

}  // namespace kelvarn::test

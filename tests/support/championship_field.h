#pragma once
// The car field of a championship race on the oval MiniCourse, for the race tests and the car-work
// benchmark: player car 1 driven along the centreline through its real controllers (the routines
// of other subsystems as recording stubs), eight CPU cars from the championship grid around
// place 5 through theirs, and the places step.
#include <array>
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

  // The CPU cars' states the car-work benchmark holds them at from the warm-up's end: typical, two
  // cars in the full state 0, one each in 1 and 2, four in the route state 3; worst, all in 0.
  enum class Load { typical, worst };
  static constexpr int kWarmUp = 60, kWindow = 300;
  static constexpr std::array<uint16_t, 8> states(Load load) {
    return load == Load::typical ? std::array<uint16_t, 8>{0, 0, 1, 2, 3, 3, 3, 3} : std::array<uint16_t, 8>{};
  }
  // After set_up: the near-section list the places step ranks the cars by, set to the sections
  // the grid's cars drive through, and its state table giving each car its state of `load`.
  static void hold_states(Load load);

 private:
  CarImage car_;
};

}  // namespace kelvarn::test

#pragma once
// A car record in guest memory, written and read by named field (the offsets of
// game/car_record.h), with 16.16 helpers for car-unit values.
#include <cstdint>
#include <vector>

#include "game/car_record.h"
#include "game/guest_vector.h"

namespace kelvarn::test {

class CarImage {
 public:
  explicit CarImage(uint32_t base = game::kPlayerCar1) : base_(base) {}
  uint32_t base() const { return base_; }

  void put8(uint32_t field, uint32_t value) const;
  void put16(uint32_t field, uint32_t value) const;
  void put32(uint32_t field, uint32_t value) const;
  uint32_t u8(uint32_t field) const;
  uint32_t u16(uint32_t field) const;
  uint32_t u32(uint32_t field) const;
  int32_t s8(uint32_t field) const { return int8_t(u8(field)); }
  int32_t s16(uint32_t field) const { return int16_t(u16(field)); }
  int32_t s32(uint32_t field) const { return int32_t(u32(field)); }
  void put_vec(uint32_t field, game::Vec3 v) const;
  game::Vec3 vec(uint32_t field) const;
  // x, y, z in car units.
  void put_position(double x, double y, double z) const;

  // The 0x2600 bytes of every car record from 0x060B0000.
  static std::vector<uint8_t> car_bytes();
  static constexpr uint32_t kAllCarsSize = 0x2600;

 private:
  uint32_t base_;
};

}  // namespace kelvarn::test

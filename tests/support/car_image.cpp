/*
 * Turns field offsets into guest addresses by adding a base, and reads or writes them through the
 * one Machine instance. An image holds only that address, so copies share the same record and a
 * const image can still change it.
 */
#include "support/car_image.h"

#include "machine/machine.h"
#include "support/mini_course.h"

namespace kelvarn::test {
namespace {
orv::Machine& m() { return orv::Machine::instance(); }
}  // namespace

void CarImage::put8(uint32_t field, uint32_t value) const { m().write8(base_ + field, value); }
void CarImage::put16(uint32_t field, uint32_t value) const { m().write16(base_ + field, value); }
void CarImage::put32(uint32_t field, uint32_t value) const { m().write32(base_ + field, value); }
uint32_t CarImage::u8(uint32_t field) const { return m().read8(base_ + field); }
uint32_t CarImage::u16(uint32_t field) const { return m().read16(base_ + field); }
uint32_t CarImage::u32(uint32_t field) const { return m().read32(base_ + field); }
void CarImage::put_vec(uint32_t field, game::Vec3 v) const { game::write_vec3(base_ + field, v); }
game::Vec3 CarImage::vec(uint32_t field) const { return game::read_vec3(base_ + field); }

void CarImage::put_position(double x, double y, double z) const {
  put_vec(game::CarRecord::kX, {fx(x), fx(y), fx(z)});
}

std::vector<uint8_t> CarImage::car_bytes() {
  std::vector<uint8_t> out(kAllCarsSize);
  // Starts at the first car whatever base an image has, and goes byte by byte so that the result
  // is in guest order.
  for (uint32_t i = 0; i < kAllCarsSize; ++i) out[i] = uint8_t(m().read8(game::kPlayerCar1 + i));
  return out;
}

}  // namespace kelvarn::test

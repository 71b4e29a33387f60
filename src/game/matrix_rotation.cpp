#include "game/matrix_rotation.h"

#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "machine/machine.h"

namespace kelvarn::game {

SineCosine table_sine_cosine(uint32_t byte_offset) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t entry = m.read32(kSineTable + byte_offset);
  return {int32_t(uint32_t(orv::sext16(entry >> 16)) << 2), int32_t(uint32_t(orv::sext16(entry)) << 2)};
}

void rotate_matrix_columns(uint32_t m, int32_t sine, int32_t cosine, Axis axis) {
  const GuestRecord matrix = near_record(m, Matrix34::kSize);
  const uint32_t j = axis == Axis::x ? 1 : axis == Axis::y ? 2 : 0;
  const uint32_t k = axis == Axis::x ? 2 : axis == Axis::y ? 0 : 1;
  for (uint32_t row = 0; row < 3; ++row) {
    const uint32_t at_u = Matrix34::element(row, j);
    const uint32_t at_w = Matrix34::element(row, k);
    const int32_t u = int32_t(matrix.read32(at_u));
    const int32_t w = int32_t(matrix.read32(at_w));
    matrix.write32(at_u, uint32_t(mac_shift(mac_term(cosine, u) - mac_term(sine, w), 16)));
    matrix.write32(at_w, uint32_t(mac_shift(mac_term(cosine, w) + mac_term(sine, u), 16)));
  }
}

}  // namespace kelvarn::game

/*
 * Turns a guest matrix in place, row by row: the two columns the axis selects are read, passed
 * through rotate_pair and stored back.
 */
#include "game/matrix_rotation.h"

#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "game/host_matrix.h"
#include "machine/machine.h"

namespace kelvarn::game {

void rotate_matrix_columns(uint32_t m, int32_t sine, int32_t cosine, Axis axis) {
  const GuestRecord matrix = near_record(m, Matrix34::kSize);
  const uint32_t j = rotated_column_u(axis), k = rotated_column_w(axis);
  for (uint32_t row = 0; row < 3; ++row) {
    const uint32_t at_u = Matrix34::element(row, j);
    const uint32_t at_w = Matrix34::element(row, k);
    // Both old values are loaded before either is stored, because each result depends on both.
    int32_t u = int32_t(matrix.read32(at_u));
    int32_t w = int32_t(matrix.read32(at_w));
    rotate_pair(sine, cosine, u, w);
    matrix.write32(at_u, uint32_t(u));
    matrix.write32(at_w, uint32_t(w));
  }
}

}  // namespace kelvarn::game

/*
 * Scales plain dot counts: width 352 at 16:9 gains 117.33 dots, which gives 58 a side.
 */
#include "gfx/wide_columns.h"

#include <cmath>

namespace kelvarn::gfx {

int32_t wide_columns(int32_t width, double aspect) {
  constexpr double kConsoleAspect = 4.0 / 3.0;
  // Written as a negation so that a NaN aspect gives 0 too.
  if (!(aspect > kConsoleAspect)) return 0;
  const double w = width;
  return 2 * int32_t(std::round((w * aspect / kConsoleAspect - w) / 4.0));
}

}  // namespace kelvarn::gfx

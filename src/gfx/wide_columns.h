#pragma once
// The dots a picture wider than 4:3 adds on each side of the console picture.
#include <cstdint>

namespace kelvarn::gfx {

// 0 at 4:3 and narrower; else twice the whole number nearest to a quarter of the width the aspect
// adds (halves away from zero), so that both sides get the same even number of dots.
int32_t wide_columns(int32_t width, double aspect);

}  // namespace kelvarn::gfx

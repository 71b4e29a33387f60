// The dots a wide picture adds on each side.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/wide_columns.h"

namespace kelvarn::gfx {
namespace {

TEST(WideColumnsTest, TwiceTheNearestQuarterOfTheAddedWidth) {
  struct Case {
    int32_t width;
    double aspect;
    int32_t columns;
  };
  const std::vector<Case> cases = {
      {352, 4.0 / 3.0, 0}, {352, 1.0, 0},  {320, 0.0, 0},     {352, 16.0 / 9.0, 58}, {320, 16.0 / 9.0, 54},
      {704, 16.0 / 9.0, 118}, {320, 1.5, 20},
      // A quarter of the added width at exactly one half rounds away from zero.
      {16, 1.5, 2}, {80, 1.5, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(wide_columns(c.width, c.aspect), c.columns) << c.width << " at " << c.aspect;
}

}  // namespace
}  // namespace kelvarn::gfx

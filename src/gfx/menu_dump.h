#pragma once
// KELVARN_MENU_DUMP: the menu cars' captured polygons of one field and the host polygons that find
// no captured twin, on standard error, for looking into how the menus' car models are re-drawn.
// The variable holds "field,x,y"; it is read once.
#include <array>
#include <cstdint>

#include "gfx/capture_records.h"
#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

// The variable is set, whether or not it parses.
bool menu_dump_set();

// When the Machine's field counter is the variable's field: the frame's serial and polygon count,
// then every car-part polygon with its state, command words, points and corner depths; with x at
// least -8999 an in-table polygon only when (x, y) lies within its points' box widened by one dot.
void dump_menu_frame(const FrameCapture& frame);

// One host polygon without a twin, before the sliver test: `area` half the signed cross-product
// sum of its projected corners `points` (x, y each).
void dump_menu_host(const HostPolygon& polygon, double area, const std::array<std::array<double, 2>, 4>& points);

// Tests: the next use reads the variable again.
void reset_menu_dump_for_tests();

}  // namespace kelvarn::gfx

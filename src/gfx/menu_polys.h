#pragma once
// The modern polygons of a front-end screen: the game draws car models on its menus without a race
// scene, and when no race capture matches the picture, the modern renderer re-draws the menu cars
// from these instead.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/modern_polygon.h"

namespace kelvarn::gfx {

// Fills `polygons` from the newest captured frame whose in-table polygons all stand in
// `kex1_vram` (the KEX1 video RAM being shown), sorted by anchor; empty when none matches. The
// menu cars' captured polygons become modern polygons at their own commands; with whole-model
// float drawing on (and KELVARN_MENU_CAPTURED unset) a car the host re-drew gives the host's
// polygons instead, placed at the captured polygons they re-draw, and markers (kind -1) on the
// captured polygons' commands so that the renderer skips them.
void menu_polys(std::span<const uint8_t> kex1_vram, std::vector<ModernPolygon>& polygons);

// Tests: the next call reads KELVARN_MENU_CAPTURED and KELVARN_MENU_DUMP again.
void reset_menu_switches_for_tests();

}  // namespace kelvarn::gfx

#pragma once
// page_0601f000: routines at 0x0601f000-0x0601ffff.
#include <cstdint>

namespace kelvarn::game {

// ----- the ending's replay race -----
// The replay race's start steps: car 1's drawing, the controllers, the grid and the cameras.
void f_0601f048();
// The replay race loop: until the replay ends, then to the screen stored at 0x060D0024.
void f_0601f0a0();
// The replay's per-field hooks, one after the other: the page time, the pages, the fade-out and
// volume fade, 60 fields to the end.
void f_0601f230();
void f_0601f25e();
void f_0601f27a();
void f_0601f29c();
// The page time of the recorded run: its time in fields, at most 2700, plus 90.
uint32_t f_0601f2e8();

// ----- the text pages over the fly-through and the ending's replay -----
// Loads the text page data and its colours.
void f_0601f32a();
// Starts the text pages with a total time in fields: page 0, an eleventh of it a page.
void f_0601f3f0(uint32_t total);
// One field of the text pages; 1 once the page number is above 10.
uint8_t f_0601f404();
// Draws the current page.
void f_0601f42a();
// Draws one item's glyphs from a cell address; the address after its 0 byte.
uint32_t f_0601f460(uint32_t item, uint32_t cell);
// Draws one block of the second glyph table; twice its width.
uint32_t f_0601f484(uint32_t glyph, uint32_t cell, uint32_t base);

// ----- the replay cameras and the zoom -----
// Loads the replay camera data.
void f_0601f3ac();
// The replay camera controller's first call and its later calls (CameraState +0).
void f_0601f4ae(uint32_t matrix, uint32_t state);
void f_0601f4c8(uint32_t matrix, uint32_t state);
// The fixed-point camera kinds: looking at car 1, or with the parameters' own angles.
void f_0601f4e8(uint32_t params, uint32_t state);
void f_0601f4f8(uint32_t params, uint32_t state);
// The camera for car 1's track position: its kind, its parameters' address in *out.
uint32_t f_0601f51c(uint32_t out);
// The camera at the parameters' point, turned toward car 1.
void f_0601f542(uint32_t params, uint32_t state);
// The view matrix of the CameraState, into both CPUs' stacks.
void f_0601f56e(uint32_t state);
// Zooms the focal length by pad and applies it; zooms a given word without applying it.
void f_0601f66c();
void f_0601f680(uint32_t word);
// The race cameras' focal length, 224.
void f_0601f6d0();
// ----- stepped countdown, digits and power-on defaults -----
// Starts a countdown of steps, each period fields long; draws the frame picture and the digits.
void f_0601f6e0(uint16_t steps, uint16_t period);
// One field of the countdown: -1 when its timer expires with no steps left, else 0 (also on the
// second field of a halved step, which does nothing).
uint32_t f_0601f714();
// The steps left as two digits; the ones digit kept in 0x060A88C0.
void f_0601f770();
// One digit's tile block at a name-table address, its sources relocated by base.
void f_0601f7ec(uint32_t digit, uint32_t address, uint32_t base);
// The front-end choices' power-on defaults.
void f_0601f844();

// ----- mode select screen -----
void f_0601f978();  // screen start
void f_0601fac4();  // its loop; one call runs the screen
void f_0601fb44();  // state: the fade-in
void f_0601fb6e();  // state: countdown and choice
void f_0601fc4e();  // prepares the chosen entry's blink
void f_0601fd60();  // chooses entry 0
void f_0601fdd0();  // chooses entry 1
void f_0601fea4();  // state: the blink's start
void f_0601ff0c();  // state: the blink

}  // namespace kelvarn::game

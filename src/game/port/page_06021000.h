#pragma once
// page_06021000: routines at 0x06021000-0x06021fff: the course select's steps, slide and course
// handlers, and the pictures of the title screen, the car select and the course select.
#include <cstdint>

#include "game/guest_entry.h"

namespace kelvarn::game {

// ----- course select -----
GuestWord f_060210b4();  // confirm: the blink of the course; the blink state
// The cursor moved by a step (f_06021148) or set from the course on entry and an axis offset
// (f_0602117c), and the course's handler called.
void f_06021148(int32_t step);
void f_0602117c(int32_t entry, int32_t offset);
// Course handlers of courses 0 to 3: the course kept and its frame drawn.
uint32_t f_060211bc();
uint32_t f_06021260();
uint32_t f_06021300();
uint32_t f_060213a0();
// The step with the hidden fourth course, which starts the list's slide; the new cursor.
int32_t f_06021440(int32_t cursor, int32_t step);
void f_06021570();  // state: the list slides

// The list slide's state is the host's, outside guest memory: its step and target, and the flag
// the loop takes when the slide has arrived.
void start_course_slide(int32_t step, int32_t target);
bool take_course_slide_done();
void reset_course_slide();

// ----- pictures -----
uint32_t f_060215dc();  // the front-end frame picture; the end of its lists
uint32_t f_0602169c();  // the title screen's pictures; the end of the last list
void f_06021964();      // the car select's pictures, car and transmission from the item
uint32_t f_06021da0();  // the course select's pictures

}  // namespace kelvarn::game

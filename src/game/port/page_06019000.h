/*
 * Declares free functions that work on guest memory, so records are passed as 32-bit guest
 * addresses and not as C++ pointers. Addresses and plain values share one type, so the compiler
 * cannot catch arguments given in the wrong order.
 */
#pragma once
// page_06019000: routines at 0x06019000-0x06019fff.
#include <cstdint>

namespace kelvarn::game {

void f_0601903a(uint32_t work);
int32_t f_060190b4(uint32_t area, uint32_t matrix);
void f_06019118(uint32_t work);
void f_0601916c(uint32_t work);
void f_060191c0(uint32_t work);
void f_060191e0(uint32_t work);
void f_06019238(uint32_t work);
void f_06019258(uint32_t work);
void f_06019284(uint32_t work);
void f_060192d8(uint32_t work);
void f_060192f8(uint32_t work);
void f_06019324(uint32_t work);
void f_06019344(uint32_t work);
void f_0601936c(uint32_t work);
void f_06019394(uint32_t work);
void f_060193bc(uint32_t work);
void f_060193e4(uint32_t work);
void f_0601940c(uint32_t work);
void f_0601945c(uint32_t work);
void f_0601947c(uint32_t area, uint32_t front, uint32_t behind, uint32_t out);
void f_060194fc(uint32_t area, uint32_t model);
void f_06019590(uint32_t area, uint32_t model);
void f_06019634(uint32_t area, uint32_t model);
void f_06019718(uint32_t area, uint32_t model);
void f_0601978c(uint32_t matrix, uint32_t model, uint32_t colour);
void f_060197f8(uint32_t work);
void f_06019836(uint32_t work);
void f_06019870(uint32_t matrix, uint32_t model, uint32_t value);
void f_060198cc(uint32_t area, uint32_t model, uint32_t value);
void f_06019936(uint32_t matrix, uint32_t model, uint32_t scale);
void f_06019994(uint32_t area, uint32_t model, uint32_t scale);
bool f_06019a08(uint32_t work, uint32_t attribute);
bool f_06019a9c(uint32_t work, uint32_t attribute);
bool f_06019b0c(uint32_t work);
bool f_06019b64(uint32_t work);
uint32_t f_06019bb8(uint32_t point, uint32_t bound_x, uint32_t bound_y);
void f_06019be0(uint32_t work);
void f_06019bec(uint32_t work);
bool f_06019c50(uint32_t work, uint32_t extents);
bool f_06019c70(uint32_t work, uint32_t extents);
bool f_06019c90(uint32_t work);
// write_split calls this once per command, after the four points are stored and before
// duplicate_command moves the work's command pointer on by one command. Called later, it would
// find the next command there; a split into three commands makes three calls.
void f_06019dac(uint32_t work);
bool f_06019df4(uint32_t packed, uint32_t bound_x, uint32_t bound_y);
uint32_t f_06019e14(uint32_t command);
bool f_06019e8a(uint32_t work, uint32_t count);
bool f_06019ee0(uint32_t work);
void f_06019f38(uint32_t work, uint32_t count);

// The 2D clip decision of a polygon on its corners as polygon_corners read them.
struct PolygonCorners;
// Forward declarations are enough because clip_decision takes these types by reference; code that
// reads their members needs the full definitions.
struct PolygonRecords;
class GuestRecord;
// The const on command does not protect guest memory: GuestRecord's write calls also work through
// const objects, as the clipper's const records show.
bool clip_decision(const PolygonRecords& r, const PolygonCorners& c, uint32_t attribute, const GuestRecord& command);

}  // namespace kelvarn::game

/*
 * Declares the steps that set up a geometry area, read polygons from a model's stream and build
 * draw commands. The work, area, matrix and model arguments are guest addresses, not host
 * pointers. A work record holds the current polygon and the address of its area, so that address
 * must be stored before an emitter runs. The one-colour emitter loads the corners, tests them, and
 * then numbers, fills and inserts the command.
 */
#pragma once
// page_06018000: routines at 0x06018000-0x06018fff.
#include <cstdint>

namespace kelvarn::game {

// The instruction word of the point objects' sign, patched for mirrored drawing.
inline constexpr uint32_t kPointSignInstruction = 0x060198CE;

void f_0601800c(uint32_t m, uint32_t radians);
void f_06018012(uint32_t m, uint32_t turns);
void f_06018058(uint32_t turns, uint32_t output);
void f_060180f8(uint32_t m, uint32_t radians);
void f_06018118(uint32_t m, uint32_t radians);
void f_06018138(uint32_t m, uint32_t radians);
void f_060181b8();
void f_06018360(uint32_t point, uint32_t model, uint32_t depth);
uint32_t f_060183c0(uint32_t area, uint32_t depth);
void f_060183d4();
void f_06018408();
void f_06018418();
void f_0601841c(uint32_t area_template, uint32_t area);
void f_060185c0();
void f_060185ea();
void f_06018634();
void f_0601864a();
uint32_t f_06018660();
void f_06018684(uint32_t focal);
void f_060186a0(uint32_t area, uint32_t focal);
void f_060186a6(uint32_t area, uint32_t near);
void f_060186aa(uint32_t area);
void f_060186e4(uint32_t offset);
void f_060186fc(uint32_t matrix, uint32_t model);
void f_06018738();
void f_06018750(uint32_t matrix, uint32_t list, uint32_t count);
uint32_t f_06018794(uint32_t list, uint32_t count);
void f_060187c0(uint32_t matrix, uint32_t list, uint32_t count);
void f_0601882e();
uint32_t f_06018880(uint32_t list, uint32_t count, uint32_t result);
void f_06018908(uint32_t matrix, uint32_t model);
void f_06018960(uint32_t matrix, uint32_t model);
void f_060189b8(uint32_t matrix, uint32_t model);
void f_06018a10(uint32_t matrix, uint32_t model);
// The one-colour draw calls this first, because its transform, lighting and emitters all work on
// the returned area.
uint32_t f_06018a7c(uint32_t matrix, uint32_t model);
void f_06018ab8(uint32_t source, uint32_t destination);
void f_06018ae8(uint32_t source, uint32_t destination);
// Point objects call this with the stream already 4 bytes on, past the attribute and colour words.
void f_06018b16(uint32_t work);
void f_06018b66(uint32_t work);
void f_06018bac(uint32_t work, uint32_t buffer);
void f_06018bc8(uint32_t work, uint32_t buffer);
void f_06018be0(uint32_t work);
uint32_t f_06018bf8(uint32_t work);
uint32_t f_06018c30(uint32_t work);
void f_06018c5c(uint32_t work, uint32_t code);
void f_06018c88(uint32_t work, uint32_t code);
void f_06018cac(uint32_t work);
void f_06018ce8(uint32_t work);
void f_06018d24(uint32_t work, uint32_t attribute_high);
bool f_06018d84(uint32_t work);
void f_06018db4(uint32_t flag);
uint32_t f_06018dec(uint32_t work, uint32_t attribute);
uint32_t f_06018e54(uint32_t work, uint32_t attribute);
bool f_06018ebc(uint32_t work, uint32_t number, uint32_t depth);
void f_06018ef8(uint32_t work, uint32_t number, uint32_t depth);
void f_06018f34(uint32_t work, uint32_t number);

// The emitters' steps on a polygon's corners as polygon_corners read them.
struct PolygonCorners;
// The one-colour emitter asks this when attribute bit 0x0010 is set; true drops the polygon.
bool faces_away(uint32_t work, const PolygonCorners& c);
uint32_t polygon_depth(const PolygonCorners& c, uint32_t attribute);
// attribute_high is the attribute shifted right by 8: 0x0610 gives 0x06, whose bits 1-3 hold
// pattern 3.
void write_pattern_points(uint32_t work, const PolygonCorners& c, uint32_t attribute_high);

// The face-normal step on a work record and its area: the stream's three 2.14 values into the area
// as 16.16, also given in normal.
class GuestRecord;
// Vertex lighting calls this once per vertex without moving the stream, so each call must leave it
// at the next normal. A value of 0x4000 (1.0) becomes 0x10000.
void take_face_normal(GuestRecord work, GuestRecord area, int32_t (&normal)[3]);

}  // namespace kelvarn::game

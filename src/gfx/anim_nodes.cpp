/*
 * Places and draws one scenery node by the address of its handler. For a node the game left out,
 * anim_node_placement first builds the node's matrix from the view's and gives a radius for the
 * screen test; draw_anim_node then takes the frames from the state or the node and draws a model
 * or a part list. The two share a division of work: the placement leaves an animal's turn to the
 * drawing. Start handlers mostly look models up in tables, while their running partners mostly
 * read the address kept in the node.
 */
#include "gfx/anim_nodes.h"

#include <cstdlib>

#include "game/half_step.h"
#include "gfx/draw_model.h"
#include "gfx/host_counters.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

// The scenery handlers: banners, objects, the flag, the gate, billboards, animals, the sprite.
constexpr uint32_t kBannerStart = 0x0601C06C, kBanner = 0x0601C078, kLapBanner = 0x0601C0D0;
constexpr uint32_t kPlainBanner = 0x0601C0F0, kLastLapBanner = 0x0601C116;
constexpr uint32_t kObjectStart = 0x0601C2A0, kObject = 0x0601C2AE, kFlagStart = 0x0601C2F4, kFlag = 0x0601C326;
constexpr uint32_t kGateStart = 0x0601C370, kGate = 0x0601C39A, kScaledStart = 0x0601C470, kScaled = 0x0601C488;
constexpr uint32_t kBillboardStart = 0x0601C4E4, kBillboard = 0x0601C4F8;
constexpr uint32_t kRaceBillboardStart = 0x0601C530, kRaceBillboard = 0x0601C554;
constexpr uint32_t kRemoved = 0x0601C564, kRemovedToo = 0x0601C684;
constexpr uint32_t kStandingStart = 0x0601C814, kStanding = 0x0601C83C, kGrazingStart = 0x0601C96C;
constexpr uint32_t kGrazing = 0x0601C9A2, kFlyingStart = 0x0601CB14, kFlying = 0x0601CB52;
constexpr uint32_t kTimedStart = 0x0601CC2C, kTimed = 0x0601CC46, kSpriteStart = 0x0601CCAC, kSprite = 0x0601CCCC;

// The game's tables of models and records.
constexpr uint32_t kBannerRecords = 0x0601C190;  // 16 bytes: x scale, x offset, y offset, kind
constexpr uint32_t kBannerKinds = 0x0601C0C4;    // u32 by banner kind: its routine
constexpr uint32_t kBannerModels = 0x0601C290, kLastLapBannerModels = 0x0601C298;
constexpr uint32_t kPlainModels = 0x0601C2DC, kScaledModels = 0x0601C4D4, kBillboardModels = 0x0601C614;
constexpr uint32_t kFlagFrames = 0x060F5EE0, kFlagFramesOther = 0x060F5F60, kGateModel = 0x060F5FE0;
constexpr uint32_t kSpriteModel = 0x060FCC24;
constexpr uint32_t kStandingA = 0x0601CE64, kStandingB = 0x0601CE78, kWalking = 0x0601CDA8;
constexpr uint32_t kGrazingList = 0x0601CDB4, kFlyingOffList = 0x0601CDC0, kFlyingList = 0x0601CDDC;
constexpr uint32_t kTimedList = 0x0601CDF8;
// Holds routine addresses, which are compared with the three that follow to tell what the animal
// is doing.
constexpr uint32_t kAnimalStates = 0x0601CB08, kWalk = 0x0601C9E4, kGraze = 0x0601CA58, kFlyOff = 0x0601CA84;
constexpr uint32_t kFlyingVariants = 0x0601CC1C;  // u8 by variant: 0 not allowed
constexpr uint32_t kSineTable = 0x060A15A0;

// Guest flags and words the handlers test.
constexpr uint32_t kLapBannerPresent = 0x060D0100, kLeaderOnLastLap = 0x060D0101, kPlainBannerDrawn = 0x060D0102;
constexpr uint32_t kMirrorBillboards = 0x060D0114, kGameMode = 0x060AA860, kAnimalsHeld = 0x060B00CA;
constexpr uint16_t kModeNoAnimals = 6;
constexpr int32_t kLastFlyOffStep = 90, kFlyingSteps = 600;

constexpr size_t kUnknownHandlers = 12, kFirstFrames = 13;

// Node fields.
constexpr uint32_t kPosition = 20, kHeading = 36, kModel = 44;
// 1.0 in 16.16, the format of the positions, scales and radii below.
constexpr int32_t kUnit = 0x10000;

int16_t s16(uint32_t address) { return int16_t(read_work16(address)); }
int32_t s32(uint32_t address) { return int32_t(read_work32(address)); }
// The unsigned product wraps, so a negative index reads before the table: -1 gives table - 4.
uint32_t entry(uint32_t table, int32_t index) { return read_work32(table + 4 * uint32_t(index)); }
// Adds in unsigned arithmetic, where a negative b wraps to the right sum without signed overflow.
uint32_t wrap_add(uint32_t a, int32_t b) { return a + uint32_t(b); }

// A model drawn at the context's matrix; a zero address draws nothing.
void draw(HostDrawContext context, uint32_t depth_mode, uint32_t model, bool point = false, int32_t scale = 1) {
  if (model == 0) return;
  // The context is a copy, so these settings do not reach the caller's next model.
  context.depth_mode = depth_mode;
  context.scale = scale;
  draw_model(context, model, point);
}

// A billboard's mirror: 1 when its bit 0 equals the mirror flag's, else -1.
int32_t billboard_scale(int32_t kind) { return (kind & 1) == (read_work8(kMirrorBillboards) & 1) ? 1 : -1; }

// first and second are frame numbers for part lists; offset is a byte offset into a flag's table
// of model addresses.
struct Frames {
  int32_t first, second, offset;
};

// An animal's part list at the context's matrix turned about columns 2 and 0.
void draw_turned_parts(HostDrawContext context, uint32_t angle, uint32_t list, int32_t frame) {
  rotate_matrix_columns(context.matrix, 2, 0, angle);
  draw_anim_parts(context, list, frame);
}

void draw_by_handler(uint32_t handler, uint32_t node, const HostDrawContext& c, const AnimState* state,
                     const Frames& f) {
  // The meaning of these two words depends on the handler: d is a table index for models, k a
  // record number, a size step, a mirror bit or a byte offset.
  const int32_t d = s16(node + 16), k = s16(node + 18);
  const uint32_t heading = read_work32(node + kHeading);
  switch (handler) {
    case kBannerStart:
    case kBanner: {
      // The node names a record, the record's fourth word a kind, and the kind a routine. For k =
      // 2 the kind is read at kBannerRecords + 44.
      const uint32_t routine = read_work32(kBannerKinds + 4 * read_work32(kBannerRecords + 12 + 16 * uint32_t(k)));
      // Only these three routines are passed on, and none of them leads back to this case, so the
      // recursion goes one level deep. The lap banner has no case of its own and is drawn as the
      // plain banner.
      if (routine == kLapBanner || routine == kPlainBanner || routine == kLastLapBanner)
        draw_by_handler(routine == kLapBanner ? kPlainBanner : routine, node, c, state, f);
      return;
    }
    case kPlainBanner: return draw(c, 0, entry(kBannerModels, d));
    case kLastLapBanner:
      // The leader's last lap takes precedence over the ordinary lap banner; with neither flag set
      // nothing is drawn.
      if (read_work8(kLeaderOnLastLap)) return draw(c, 0, entry(kLastLapBannerModels, d));
      if (read_work8(kLapBannerPresent)) return draw(c, 0, entry(kBannerModels, d));
      return;
    case kObjectStart: return draw(c, 0, entry(kPlainModels, d));
    case kObject: return draw(c, 0, read_work32(node + kModel));
    case kFlagStart:
      // The offset is already in bytes, so it is not multiplied by 4: a wave of 8 reads the third
      // address. The two tables lie 0x80 bytes apart, just the span of the waves 0 to 0x7C.
      return draw(c, 1, read_work32(wrap_add(d != 0 ? kFlagFramesOther : kFlagFrames, f.offset)));
    case kFlag: return draw(c, 1, read_work32(wrap_add(read_work32(node + kModel), f.offset)));
    case kGateStart:
    case kGate: return draw(c, 0, kGateModel);
    // The mask keeps the index within four entries, even for a negative d.
    case kScaledStart: return draw(c, 1, entry(kScaledModels, d & 3));
    case kScaled: return draw(c, 1, read_work32(node + kModel));
    case kBillboardStart:
    case kRaceBillboardStart: return draw(c, 2, entry(kBillboardModels, d), true, billboard_scale(k));
    case kBillboard:
    case kRaceBillboard: return draw(c, 2, read_work32(node + kModel), true, billboard_scale(k));
    case kStandingStart:
    case kStanding: {
      // Both part lists hang on the same turned matrix but run on separate frame counters, so one
      // can pause while the other moves.
      HostDrawContext turned = c;
      turned.depth_mode = 1;
      rotate_matrix_columns(turned.matrix, 2, 0, heading);
      draw_anim_parts(turned, kStandingA, f.first);
      draw_anim_parts(turned, kStandingB, f.second);
      return;
    }
    case kGrazingStart: {
      // With a state, the direction comes from seed2, which is hashed from the node's address and
      // so stays the same from frame to frame. Taking 0x8000 away gives the same 16-bit angle as
      // adding it in the running case.
      const uint32_t angle = state ? state->seed2 & 0xFFFF : heading;
      return draw_turned_parts(c, angle - 0x8000, kWalking, f.first);
    }
    case kGrazing: {
      uint32_t list = 0;
      // k is a byte offset here, not an index: k = 4 reads the second word.
      switch (read_work32(kAnimalStates + uint32_t(k))) {
        case kWalk: list = kWalking; break;
        case kGraze: list = kGrazingList; break;
        // Step 90 is still drawn. From 91 on the list is 0 and the animal is gone, matching the
        // point where its state stops stepping.
        case kFlyOff: list = s16(node + 48) <= kLastFlyOffStep ? kFlyingOffList : 0; break;
        default: break;
      }
      if (list != 0) draw_turned_parts(c, heading + 0x8000, list, f.first);
      return;
    }
    case kFlyingStart:
    case kFlying: {
      HostDrawContext turned = c;
      rotate_matrix_columns(turned.matrix, 2, 0, heading);
      // 19660 / 65536 is about 0.3. The scale is applied to the matrix before the parts are
      // placed, so their offsets shrink along with their models.
      scale_matrix_columns(turned.matrix, 19660, 19660, 19660);
      return draw_anim_parts(turned, kFlyingList, f.first);
    }
    case kTimedStart:
    case kTimed: return draw_turned_parts(c, heading, kTimedList, f.first);
    case kSpriteStart:
    case kSprite: return draw(c, 2, kSpriteModel, true, -1);
    default: return;
  }
}

}  // namespace

void draw_anim_node(uint32_t handler, const HostMatrix& node_matrix, uint32_t node, HostDrawContext context,
                    const AnimState* state) {
  context.matrix = node_matrix;
  context.shift = 6;
  // A start handler has not set its node up yet: without a state it draws the first frame.
  Frames f{};
  // Handlers of kind 0 have no state and read the node directly, as a running handler does when
  // none is given. The two frame bytes are signed, since a counter may run through negative
  // frames.
  if (state) f = {state->frame_a, state->frame_b, state->wave};
  else if (anim_kind(handler) == 0 || running_anim_handler(handler))
    f = {int8_t(read_work8(node + 14)), int8_t(read_work8(node + 16)), s16(node + 48)};
  draw_by_handler(handler, node, context, state, f);
}

void draw_anim_parts(const HostDrawContext& context, uint32_t list, int32_t frame) {
  const int32_t n = s16(list + 2);
  if (n <= 0 || n >= 64) return;
  // A frame is n records of 20 bytes, so n = 3 and frame -2 start 120 bytes in. The absolute value
  // lets a counter rising from a negative frame to 0 play the frames backwards.
  const uint32_t frame_data = read_work32(list + 4) + 20 * uint32_t(n) * uint32_t(std::abs(frame));
  for (uint32_t i = 0; i < uint32_t(n); ++i) {
    const uint32_t part = frame_data + 20 * i;
    // Each part starts again from the context's matrix, so parts do not build on one another.
    HostDrawContext placed = context;
    translate_matrix(placed.matrix, s32(part), s32(part + 4), s32(part + 8));
    // The turns follow the translation and act about the part's own origin. Their order matters,
    // as turns about different axes do not commute.
    rotate_matrix_columns(placed.matrix, 0, 1, uint32_t(int32_t(s16(part + 12))));
    rotate_matrix_columns(placed.matrix, 2, 0, uint32_t(int32_t(s16(part + 14))));
    rotate_matrix_columns(placed.matrix, 1, 2, uint32_t(int32_t(s16(part + 16))));
    draw(placed, placed.depth_mode, read_work32(list + 8 + 4 * i));
  }
}

int32_t anim_bob(uint32_t angle) {
  // The upper 12 bits of the 16-bit angle choose a 4-byte entry: angle 0x4000 gives entry 1024, at
  // byte 4096.
  const int64_t sine = int16_t(read_work16(kSineTable + 4 * ((angle & 0xFFFF) >> 4)));
  // The factor is just under 0.4, so a table value of 16384 gives 6553, about 0.1 in 16.16. The
  // 64-bit product cannot overflow, and the division rounds toward zero on both sides.
  return int32_t(sine * 1717986916 / (int64_t(1) << 32));
}

bool anim_node_placement(uint32_t handler, const HostMatrix& node_matrix, uint32_t node, HostMatrix& out,
                         uint32_t& radius, const AnimState* state) {
  // out is written even when the result is false, but radius is set only on success.
  out = node_matrix;
  const int32_t k = s16(node + 18);
  const int32_t x = s32(node + kPosition), y = s32(node + kPosition + 4), z = s32(node + kPosition + 8);
  const uint32_t game_mode = read_work16(kGameMode);
  const bool plain_banner_drawn = read_work8(kPlainBannerDrawn) != 0;
  // These flags concern the running handlers of animals; the start handlers test the game mode
  // instead.
  const bool animals_held = read_work16(kAnimalsHeld) != 0;
  const auto place = [&] { translate_matrix(out, x, y, z); };
  const auto turn = [&] { rotate_matrix_columns(out, 2, 0, read_work32(node + kHeading)); };
  const auto lifted = [&](int32_t dy) { translate_matrix(out, x, int32_t(wrap_add(uint32_t(y), dy)), z); };
  const auto first_frame = [] { ++host_draw_counters().at[kFirstFrames]; };
  const auto flying_variant_allowed = [&] { return read_work8(kFlyingVariants + uint32_t(k)) != 0; };
  switch (handler) {
    case 0: return false;
    case kBannerStart:
    case kBanner: {
      const uint32_t record = kBannerRecords + 16 * uint32_t(k);
      // The order counts: after the turn, the record's offsets run along the banner's own axes,
      // and the x scale comes last so that it does not stretch them.
      place();
      turn();
      translate_matrix(out, s32(record + 4), s32(record + 8), 0);
      scale_matrix_columns(out, s32(record), kUnit, kUnit);
      radius = 0x40000;
      return true;
    }
    case kObjectStart:
    case kObject:
      place();
      turn();
      radius = 0x40000;
      return true;
    case kFlagStart:
      if (game_mode != 0) return false;
      // A starting flag is raised by 1.0 here, while the running one is placed at the node's
      // position as it stands.
      lifted(kUnit);
      turn();
      radius = 0x20000;
      first_frame();
      return true;
    case kFlag:
      // Only flags whose word +18 is 0 give way to the plain banner.
      if (k == 0 && plain_banner_drawn) return false;
      place();
      turn();
      radius = 0x20000;
      return true;
    case kGateStart:
    case kGate:
      if (handler == kGateStart ? game_mode != 0 : plain_banner_drawn) return false;
      // The 8.0 is added to z before the turn, so it runs along the axis of the node's position
      // whatever the gate's heading. The running handler uses the position unchanged.
      if (handler == kGateStart) translate_matrix(out, x, y, int32_t(wrap_add(uint32_t(z), 8 * kUnit)));
      else place();
      turn();
      // 58982 / 65536 is about 0.9, for the first two columns only.
      scale_matrix_columns(out, 58982, 58982, kUnit);
      radius = 0x100000;
      if (handler == kGateStart) first_frame();
      return true;
    case kScaledStart:
    case kScaled: {
      place();
      turn();
      // Each step of k adds about 0.1 to the size: k = 3 gives 19662 + 65536 = 85198, about 1.3.
      // The radius below stays the same for every k.
      const int32_t s = int32_t(uint32_t(k) * 6554 + uint32_t(kUnit));
      scale_matrix_columns(out, s, s, s);
      radius = 0x30000;
      return true;
    }
    case kBillboardStart:
    case kBillboard:
    case kRaceBillboardStart:
    case kRaceBillboard:
      if (handler == kRaceBillboardStart && (game_mode != 0 || plain_banner_drawn)) return false;
      if (handler == kRaceBillboard && plain_banner_drawn) return false;
      // No turn by the heading: the billboards are drawn with the point flag instead.
      place();
      radius = 0x10000;
      return true;
    case kRemoved:
    case kRemovedToo: return false;
    case kStandingStart:
    case kStanding:
    case kTimedStart:
    case kTimed:
      // The heading is left out on purpose, because draw_by_handler turns the animal. A turn here
      // as well would be applied twice.
      place();
      radius = 0x20000;
      if (handler == kStandingStart) first_frame();
      return true;
    case kGrazingStart:
    case kGrazing:
      // Each partner has its own test: the start handler the game mode, the running one the word
      // that holds the animals.
      if (handler == kGrazingStart ? game_mode == kModeNoAnimals : animals_held) return false;
      place();
      radius = 0x10000;
      if (handler == kGrazingStart) first_frame();
      return true;
    case kFlyingStart:
      if (game_mode == kModeNoAnimals || !flying_variant_allowed()) return false;
      place();
      radius = 0x10000;
      first_frame();
      return true;
    case kFlying:
      // On a whole step the node's count is tested one ahead, so a count of 600 is left out then
      // but still drawn when is_whole_step gives 0.
      if (!flying_variant_allowed() || int32_t(game::is_whole_step()) + s16(node + 16) > kFlyingSteps || animals_held)
        return false;
      place();
      radius = 0x10000;
      return true;
    case kSpriteStart:
      first_frame();
      // The start handler has no angle in the node to fall back on, so without a state the sprite
      // stands at its position unlifted.
      if (state) lifted(anim_bob(uint32_t(state->angle)));
      else place();
      radius = 0x10000;
      return true;
    case kSprite:
      // The state's angle goes before the node's own, so that the lift agrees with the frame the
      // host shows.
      lifted(anim_bob(state ? uint32_t(state->angle) : read_work32(node + kModel) & 0xFFFF));
      radius = 0x10000;
      return true;
    // Counted, unlike handler 0 and the removed ones, which are known to draw nothing.
    default: ++host_draw_counters().at[kUnknownHandlers]; return false;
  }
}

}  // namespace kelvarn::gfx

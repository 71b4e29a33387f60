// The widescreen walk: a region pass that finds and classifies the race HUD's elements, and a draw pass
// that places every command into the widened picture.
#include "gfx/widescreen_walk.h"

#include <algorithm>

#include "gfx/hud_clusters.h"
#include "gfx/kex1_command.h"

namespace kelvarn::gfx {

namespace {

using Cmd = game::Kex1Command;

// With cells of 4 by 4 dots the grid spans 768 by 256 dots; fill_grid clamps whatever reaches
// further.
constexpr int32_t kGridColumns = 192;
constexpr int32_t kGridRows = 64;
constexpr int32_t kGridCell = 4;
// Draw-mode bits 9-10: user clipping on (bit 10), drawing outside the rectangle (bit 9).
constexpr uint32_t kUserClipOn = 0x400;
constexpr uint32_t kUserClipOutside = 0x200;
// Plenty of lines above and below the origin: no clip reaches that far.
constexpr float kHalfHeightCap = 1 << 20;

// kRegions only gathers the boxes of HUD commands for classification; kDraw emits primitives and
// places the modern polygons.
enum class Pass { kRegions, kDraw };

// How a command is placed: a game HUD command by its class, a plain one (the game's replaced commands
// drawn as they are, `replacing`) moved by the extra columns, a side-column one (`insert_before`,
// `insert_after`) moved likewise and drawn once into each side column.
enum class Role { kHud, kPlain, kSide };

// A binary search, so the addresses must be in ascending order.
bool contains(const std::vector<uint32_t>& sorted, uint32_t address) {
  return std::binary_search(sorted.begin(), sorted.end(), address);
}

struct ByAddress {
  bool operator()(const WideCommand& w, uint32_t address) const { return w.address < address; }
  bool operator()(uint32_t address, const WideCommand& w) const { return address < w.address; }
};

// The entries of an address-sorted list of wide commands that belong to the command at `address`.
std::span<const WideCommand> entries_at(const std::vector<WideCommand>& list, uint32_t address) {
  // Entries that share an address come out in list order, which is the order they are drawn in.
  const auto [first, last] = std::equal_range(list.begin(), list.end(), address, ByAddress{});
  return {first, last};
}

ScreenBox box_of(const Kex1Point (&v)[4]) {
  ScreenBox b{v[0].x, v[0].y, v[0].x, v[0].y};
  for (const Kex1Point& p : v) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Rounds towards minus infinity where C++ division truncates: -3 / 2 gives -2, not -1. Stretched
// positions left of zero need this to round like the others.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Walks the command table once for one pass. Clips and local origin are running state that later
// commands depend on, so commands must arrive in table order and each pass needs a fresh object.
class WideWalk {
 public:
  // The sink may be null in the region pass and the regions null in the draw pass, as neither pass
  // touches the other's. The widths are declared before sys_clip_, whose initial value needs
  // native_width_.
  WideWalk(std::span<const uint8_t> vram, Captured3DFrame& frame, Pass pass, const Kex1Sink* sink,
           const std::vector<HudClass>& classes, std::vector<HudBox>* regions)
      : vram_(vram), frame_(frame), pass_(pass), sink_(sink), classes_(classes), regions_(regions),
        width_(frame.width), extra_(frame.extra_columns), native_width_(width_ + 2 * extra_),
        sys_clip_{0, 0, std::max(native_width_ - 1, kKex1XLimit), kKex1YLimit},
        user_clip_{0, 0, kKex1XLimit, kKex1YLimit} {}

  void run(int32_t limit, Kex1Lists& lists) {
    lists_ = &lists;
    traverse_kex1_table(vram_, limit, lists, [this](uint32_t position, const Kex1CommandBytes& c) { visit(position, c); });
  }

 private:
  bool drawing() const { return pass_ == Pass::kDraw; }

  // Draw order around one table position: entries to insert before, the table's own command, its
  // replacements, then entries to insert after. A skipped table command still gets its inserted
  // and replacing entries, since those hang on the position alone.
  void visit(uint32_t position, const Kex1CommandBytes& c) {
    if (drawing()) {
      for (const WideCommand& w : entries_at(frame_.insert_before, position))
        if (w.command[0] < 64) handle_inserted(w, Role::kSide);  // neither end nor skip bit
    }
    if (!c.skipped()) table_command(position, c);
    if (drawing()) {
      for (const WideCommand& w : entries_at(frame_.replacing, position)) {
        const Kex1CommandBytes bytes{w.command};
        record_box(bytes);
        handle_inserted(w, Role::kPlain);
      }
      for (const WideCommand& w : entries_at(frame_.insert_after, position)) handle_inserted(w, Role::kSide);
    }
  }

  // In a modern capture a replaced command yields polygons through place() and is not emitted;
  // otherwise it is emitted unmoved by any HUD class, unless it was reclipped.
  void table_command(uint32_t position, const Kex1CommandBytes& c) {
    const bool replaced = contains(frame_.replaced, position);
    if (frame_.modern) {
      if (replaced) {
        if (drawing()) place(position, c);
        return;
      }
      // Counting starts once the first placement has set the insertion chunk; what is drawn
      // earlier lies beneath the polygons.
      if (drawing() && lists_->insertion_chunk != -1 && kex1_draws(c.code())) ++drawn_since_placement_;
      handle(c, position, Role::kHud, nullptr);
      return;
    }
    // The `replacing` entries at this position are drawn in its stead, so only its box is kept;
    // emitting it as well would draw the polygon twice.
    if (replaced && contains(frame_.reclipped, position)) {
      if (drawing()) record_box(c);
      return;
    }
    handle(c, position, replaced ? Role::kPlain : Role::kHud, nullptr);
  }

  void handle_inserted(const WideCommand& w, Role role) {
    uint16_t own[4];
    // Keeps the 15 colour bits and drops bit 15.
    for (size_t i = 0; i < 4; ++i) own[i] = uint16_t(w.gouraud_colours[i] & 0x7FFF);
    handle(Kex1CommandBytes{w.command}, w.address, role, w.gouraud != 0 ? own : nullptr);
  }

  // The user clip moved into the wide picture: an edge at the display's edge goes out to the wide edge.
  void wide_user_clip(int32_t (&clip)[4]) const {
    // For width 352 and 58 extra columns, a clip of 0..351 becomes 0..467, while 10..300 only
    // shifts to 68..358.
    clip[0] = user_clip_[0] > 0 ? user_clip_[0] + extra_ : 0;
    clip[1] = user_clip_[1];
    clip[2] = user_clip_[2] < width_ - 1 ? user_clip_[2] + extra_ : native_width_ - 1;
    clip[3] = user_clip_[3];
  }

  // The corners of a drawing command with the local origin added.
  void vertices(const Kex1CommandBytes& c, Prim& prim, Kex1Point (&v)[4]) const {
    decode_kex1_drawing(c, prim, v);
    for (Kex1Point& p : v) p = {p.x + origin_.x, p.y + origin_.y};
  }

  void record_box(const Kex1CommandBytes& c) {
    if (!kex1_draws(c.code())) return;
    Prim prim;
    Kex1Point v[4];
    vertices(c, prim, v);
    frame_.hidden_boxes.push_back(box_of(v));
  }

  // Modes 1 and 2 give every HUD command one placement; otherwise the class found for its key
  // decides, and a key without a class is centred. The classes must be sorted for the search.
  int32_t hud_class(uint32_t key) const {
    if (frame_.hud == 1) return kHudCentre;
    if (frame_.hud == 2) return kHudStretched;
    const auto it = std::lower_bound(classes_.begin(), classes_.end(), HudClass{key, INT32_MIN});
    return it != classes_.end() && it->key == key ? it->placement : kHudCentre;
  }

  void place_vertices(int32_t placement, Kex1Point (&v)[4]) const {
    for (Kex1Point& p : v) {
      // Scales x by native width over width, rounded to nearest by adding half the divisor: with
      // 468 over 352, x = 176 becomes 234. Other placements multiply the extra columns, so 2 with
      // 58 moves x by 116.
      if (placement == kHudStretched)
        p.x = int32_t(floor_div(2 * int64_t(native_width_) * p.x + width_, 2 * int64_t(width_)));
      else
        p.x += placement * extra_;
    }
  }

  // `own_gouraud`: an inserted entry's colours, used in place of the command's table.
  void handle(const Kex1CommandBytes& c, uint32_t key, Role role, const uint16_t* own_gouraud) {
    // Clip and origin commands take effect in both passes, before the pass is looked at, because
    // the region boxes need the same origin as the drawing.
    const uint32_t code = c.code();
    if (code == Kex1Code::kUserClip) {
      const Kex1Point a = c.point(Cmd::kPointA), cc = c.point(Cmd::kPointC);
      user_clip_[0] = a.x;
      user_clip_[1] = a.y;
      user_clip_[2] = cc.x;
      user_clip_[3] = cc.y;
    } else if (code == Kex1Code::kSystemClip) {
      const Kex1Point cc = c.point(Cmd::kPointC);
      // Both side columns are added to the right edge: 351 with 58 extra becomes 467. The left
      // edge stays at 0.
      sys_clip_[2] = cc.x + 2 * extra_;
      sys_clip_[3] = cc.y;
    } else if (code == Kex1Code::kLocalOrigin) {
      origin_ = c.point(Cmd::kPointA);
    }
    if (!kex1_draws(code)) return;
    Prim prim;
    Kex1Point v[4];
    vertices(c, prim, v);
    if (!drawing()) {
      // The key is the table position, the same one hud_class looks up in the draw pass.
      if (role == Role::kHud) regions_->push_back({key, box_of(v)});
      return;
    }
    std::copy(sys_clip_, sys_clip_ + 4, prim.sys_clip);
    wide_user_clip(prim.user_clip);
    uint16_t table[4];
    const uint16_t* gouraud = nullptr;
    // Only this colour mode reads gouraud colours; in the others the sink gets a null pointer.
    if ((prim.pmod & 7) == 4) {
      if (own_gouraud == nullptr) read_kex1_gouraud(vram_, c, table);
      gouraud = own_gouraud != nullptr ? own_gouraud : table;
    }
    place_vertices(role == Role::kHud ? hud_class(key) : kHudCentre, v);
    if (role != Role::kSide) {
      emit(prim, code, v, gouraud);
      return;
    }
    // Inclusive ranges: with width 352 and 58 extra they are 0..57 and 410..467. With no extra
    // columns both are empty and nothing is emitted.
    const int32_t columns[2][2] = {{0, extra_ - 1}, {extra_ + width_, native_width_ - 1}};
    for (const auto& column : columns) {
      Prim side = prim;
      side.user_clip[0] = std::max(prim.user_clip[0], column[0]);
      side.user_clip[2] = std::min(prim.user_clip[2], column[1]);
      if (side.user_clip[0] > side.user_clip[2]) continue;
      // The column limits live in the user clip, so it has to be on and in inside mode for the
      // copy to stay out of the middle picture.
      side.pmod = (prim.pmod | kUserClipOn) & ~kUserClipOutside;
      emit(side, code, v, gouraud);
    }
  }

  // The primitive is in the list before the sink runs, so the sink can find it as the last one.
  void emit(const Prim& prim, uint32_t code, const Kex1Point (&v)[4], const uint16_t* gouraud) {
    lists_->primitives.push_back(prim);
    (*sink_)(*lists_, prim, code, v, gouraud);
  }

  // A replaced command of a modern capture: its polygons are drawn here, between the chunks before and after.
  void place(uint32_t address, const Kex1CommandBytes& c) {
    // Set by the first replaced command alone; later ones keep that chunk.
    if (lists_->insertion_chunk == -1) lists_->insertion_chunk = int32_t(lists_->chunks.size());
    // Commands between two placements count only if the origin is the same at both: three in
    // between add 3, or nothing after an origin change. Those after the last placement are never
    // added.
    if (placed_ && origin_ == last_origin_) frame_.renderer_count += drawn_since_placement_;
    last_origin_ = origin_;
    drawn_since_placement_ = 0;
    placed_ = true;
    int32_t clip[4] = {std::max(sys_clip_[0], 0), std::max(sys_clip_[1], 0), sys_clip_[2], sys_clip_[3]};
    // Value 2 means bit 10 set and bit 9 clear, clipping to the inside; only then can the user
    // clip narrow the rectangle.
    if (((c.u16(Cmd::kDrawMode) >> 9) & 3) == 2) {
      int32_t user[4];
      wide_user_clip(user);
      clip[0] = std::max(clip[0], user[0]);
      clip[1] = std::max(clip[1], user[1]);
      clip[2] = std::min(clip[2], user[2]);
      clip[3] = std::min(clip[3], user[3]);
    }
    auto& polygons = frame_.polygons;
    // Relies on the polygons being sorted by anchor; those of one address are numbered in list
    // order.
    auto it = std::lower_bound(polygons.begin(), polygons.end(), address,
                               [](const ModernPolygon& p, uint32_t a) { return p.anchor < a; });
    for (; it != polygons.end() && it->anchor == address; ++it) {
      // An address met again in the walk must not renumber a polygon or overwrite its first clip.
      if (it->seen != 0) continue;
      it->seen = 1;
      it->order = order_++;
      it->cx = float(extra_ + origin_.x);
      it->cy = float(origin_.y);
      std::copy(clip, clip + 4, it->native_clip.begin());
      const float half = it->half_y();
      if (half >= 1.0f) {
        const int32_t v = int32_t(std::min(half, kHalfHeightCap));
        it->native_clip[1] = std::max(it->native_clip[1], origin_.y - v);
        it->native_clip[3] = std::min(it->native_clip[3], origin_.y + v - 1);
      }
    }
  }

  std::span<const uint8_t> vram_;
  Captured3DFrame& frame_;
  Pass pass_;
  const Kex1Sink* sink_;
  const std::vector<HudClass>& classes_;
  std::vector<HudBox>* regions_;
  Kex1Lists* lists_ = nullptr;
  int32_t width_, extra_, native_width_;
  int32_t sys_clip_[4];
  int32_t user_clip_[4];
  Kex1Point origin_;
  int32_t drawn_since_placement_ = 0;  // 2D commands since the insertion point
  Kex1Point last_origin_;
  // Keeps the first placement from being compared with a last_origin_ that was not yet set.
  bool placed_ = false;
  uint32_t order_ = 0;
};

void fill_grid(Captured3DFrame& frame, const std::vector<HudClass>& classes) {
  for (const HudClass& c : classes) {
    // Keys from kPlaneCoverKey up stand for plane covers by index; lower ones are table commands
    // and mark no cells.
    if (c.key < kPlaneCoverKey || c.key - kPlaneCoverKey >= frame.plane_covers.size()) continue;
    const PlaneCover& p = frame.plane_covers[c.key - kPlaneCoverKey];
    // Box edges are inclusive, so x from 10 to 21 marks columns 2 to 5. Where covers overlap, the
    // later class wins.
    const int32_t row_end = std::min(p.y1 / kGridCell, kGridRows - 1);
    const int32_t column_end = std::min(p.x1 / kGridCell, kGridColumns - 1);
    for (int32_t row = std::max(p.y0, 0) / kGridCell; row <= row_end; ++row)
      for (int32_t column = std::max(p.x0, 0) / kGridCell; column <= column_end; ++column)
        frame.hud_grid[size_t(row * kGridColumns + column)] = c.placement;
  }
}

}  // namespace

// Mode 0 needs two walks, since a command's placement depends on the boxes of the whole HUD; the
// other modes go straight to drawing with no classes and an empty grid.
Kex1Lists widescreen_walk(std::span<const uint8_t> vram, Captured3DFrame& frame, int32_t limit, const Kex1Sink& sink) {
  frame.hud_grid.assign(kHudGridCells, kHudGridEmpty);
  frame.hidden_boxes.clear();
  frame.renderer_count = 0;
  frame.anchor_counts = {};
  std::vector<HudClass> classes;
  if (frame.hud == 0) {
    std::vector<HudBox> boxes;
    Kex1Lists scratch;
    // The scratch lists serve only this traversal and are dropped; the limit matches the draw
    // walk's so that both cover the same commands.
    WideWalk(vram, frame, Pass::kRegions, nullptr, classes, &boxes).run(limit, scratch);
    for (size_t n = 0; n < frame.plane_covers.size(); ++n)
      boxes.push_back({kPlaneCoverKey + uint32_t(n), frame.plane_covers[n]});
    // Must come before the draw walk, which holds a reference to these classes and searches them
    // for each HUD command.
    classes = classify_hud(boxes, frame.width, frame.hud_regions, frame.anchor_counts);
    fill_grid(frame, classes);
  }
  Kex1Lists lists;
  WideWalk(vram, frame, Pass::kDraw, &sink, classes, nullptr).run(limit, lists);
  return lists;
}

}  // namespace kelvarn::gfx

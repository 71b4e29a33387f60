#pragma once
// How host drawing's checks hold a host polygon against one the game emitted: the corners, and
// the KEX1 words of the captured polygon's first command.
#include "gfx/capture_records.h"
#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

enum class Bound { inclusive, strict };

// Host corner i against the captured vertex its pattern names for corner i (scaled to units), each
// coordinate within the tolerance in units (or strictly below it).
bool corners_match(const HostPolygon& host, const CapturePolygon& game, double tolerance,
                   Bound bound = Bound::inclusive);

// Control, draw mode and colour; source and size when the host's polygon is textured.
bool kex1_words_match(const HostPolygon& host, const CapturePolygon& game);
// The KEX1 words and, with a gouraud draw mode, the gouraud flag and, when set, the four colours.
bool words_match(const HostPolygon& host, const CapturePolygon& game);

}  // namespace kelvarn::gfx

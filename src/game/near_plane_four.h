#pragma once
// The near-plane transform four vertices at a time with AVX2: the matrix product, the clip codes,
// the projection's divide and the ScreenVertex stores of four vertices in vector lanes, bit for bit
// as the one-vertex form does.
#include <cstdint>

namespace kelvarn::game {

// What the near-plane transform takes from the geometry area once a model.
struct NearPlaneTerms {
  int32_t row[3][4];  // the converted matrix: three rows of three elements and a translation
  int32_t near, side; // the near distance and the side limit of near vertices
  int32_t width, height;  // the screen half extents
  int32_t focal;
};

// Whether this CPU runs the AVX2 form.
bool near_plane_four_runs();

// Transforms four model vertices (three big-endian s16 each, 6 bytes apart, at in) into their
// ScreenVertex slots (16 bytes apart, at out) and gives their view x, y and z. False, with nothing
// written, when a vertex to project has a divisor or a quotient the vector divide does not cover
// (z of 0 or below, or a factor near the int32 limits): the one-vertex form takes those.
bool near_plane_four(const NearPlaneTerms& t, const uint8_t* in, uint8_t* out, int32_t (&view)[3][4]);

}  // namespace kelvarn::game

// The size of a float picture of the heap, by the constant-index switch the heap needs.
#ifndef HEAP_SIZE_HLSLI
#define HEAP_SIZE_HLSLI
#include "rhi.hlsli"

#define HEAP_SIZE_CASE(n) \
  case n: rhiHeapTextures[n].GetDimensions(w, h); break;
uint2 picture_size(uint index) {
  uint w = 1, h = 1;
  switch (index) { RHI_EACH_ENTRY(HEAP_SIZE_CASE) }
  return uint2(w, h);
}

#endif

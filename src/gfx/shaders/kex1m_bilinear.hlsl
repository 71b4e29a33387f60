// The bilinear flat and resolve shaders: the modern polygons with a filtered true colour beside each word.
#define KEX1M_BILINEAR 1
#include "kex1m.hlsl"

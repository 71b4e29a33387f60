// "kex2x ps": the KEX2 picture composed at the output resolution of the scaled picture.
#define KEX2_SCALED 1
#include "kex2.hlsl"

// "kex2xc ps": the scaled KEX2 picture with the sprites' true colours of the KEX1 colour layer.
#define KEX2_SCALED 1
#define KEX2_COLOUR 1
#include "kex2.hlsl"

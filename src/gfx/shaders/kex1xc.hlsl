// "kex1xc ps": the scaled KEX1 layer's pixel word with no true colour beside it in the KEX1 colour layer.
#define KEX1_SCALED 1
#define KEX1_COLOUR 1
#include "kex1.hlsl"

// "kex2w ps": the scaled KEX2 picture widened by side columns, the HUD planes placed by the HUD grid.
#define KEX2_SCALED 1
#define KEX2_WIDE 1
#include "kex2.hlsl"

// "kex1x vs" and "kex1x ps": the KEX1 layer drawn at the size of its `Scaled` target, sprite columns taken
// under each pixel's centre.
#define KEX1_SCALED 1
#include "kex1.hlsl"

// "kex1x cs", "kex1x resolve vs" and "kex1x resolve ps": the two passes of the KEX1 layer at the size of its
// `Scaled` target, sprite columns taken under each pixel's centre.
#define KEX1_SCALED 1
#include "kex1_mark.hlsl"

// "kex1m bilinear lists ps": fragments with their filtered colour words.
#define KEX1M_BILINEAR 1
#define KEX1M_LISTS 1
#include "kex1m.hlsl"

// "kex1m lists ps": the modern polygons' fragments appended to their pixels' lists.
#define KEX1M_LISTS 1
#include "kex1m.hlsl"

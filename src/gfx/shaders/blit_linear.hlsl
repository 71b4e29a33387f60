// "blit linear ps": the blit with bilinear sampling.
#define BLIT_SAMPLER 2  // linear clamp
#include "blit.hlsl"

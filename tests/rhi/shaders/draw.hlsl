// The drawing tests' shaders: vertices from attributes or from a root buffer, pixels of a constant colour, of a
// heap texture, or through a root storage buffer.
#include "rhi.hlsli"

struct Colour {
  float r, g, b, a;
  uint entry;  // the heap entry read
  uint width;  // of the target (ps_store, ps_load) or of the texture read (ps_sample), in pixels
};
RHI_CONSTANTS(Colour, colour);

struct Varyings {
  float4 position : SV_Position;
  float4 colour : COLOR0;
};

// Positions (x, y) and colours from vertex buffers: slot 0 holds the positions, slot 1 the colours.
Varyings vs_attributes([[vk::location(0)]] float2 position : POSITION, [[vk::location(1)]] float4 c : COLOR) {
  Varyings v;
  v.position = float4(position, 0.5, 1);
  v.colour = c;
  return v;
}

// Positions (x, y) from the root buffer at t0, by vertex index (which counts from the draw's first vertex).
RHI_T(0) StructuredBuffer<float2> positions;
Varyings vs_buffer(uint vertex : SV_VertexID) {
  Varyings v;
  v.position = float4(positions[vertex], 0.5, 1);
  v.colour = float4(1, 1, 1, 1);
  return v;
}

float4 ps_constant(Varyings v) : SV_Target0 { return float4(colour.r, colour.g, colour.b, colour.a); }

float4 ps_varying(Varyings v) : SV_Target0 { return v.colour; }

// The heap entry `colour.entry`, one texel per pixel, repeated past its width (its height is the same).
float4 ps_sample(Varyings v) : SV_Target0 {
  return rhiHeapLoad(colour.entry, int2(uint2(v.position.xy) % colour.width), 0);
}

// Each pixel adds its index plus one into u0; a second draw reads the sums back as red.
RHI_U(0) RWStructuredBuffer<uint> sums;
float4 ps_store(Varyings v) : SV_Target0 {
  uint pixel = uint(v.position.y) * colour.width + uint(v.position.x);
  InterlockedAdd(sums[pixel], pixel + 1u);
  return float4(0, 0, 0, 0);
}
float4 ps_load(Varyings v) : SV_Target0 {
  uint pixel = uint(v.position.y) * colour.width + uint(v.position.x);
  return float4(float(sums[pixel]) / 255.0, 0, 0, 1);
}

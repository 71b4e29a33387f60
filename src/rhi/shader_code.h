#pragma once
// The program's compiled shaders, by name: defined by the source that kelvarn_shaders generates for a shader table.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovrel::rhi {

struct ShaderCode {
  const uint32_t* words;  // SPIR-V
  size_t size;            // bytes
  const char* entry;      // the entry point's name
};

// Fails when the table has no shader of that name.
ShaderCode shader_code(std::string_view name);

}  // namespace tovrel::rhi

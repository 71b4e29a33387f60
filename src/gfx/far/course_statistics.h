#pragma once
// The course copy's diagnostic line: how many of the course's block models overlap over half their
// plan, and how many of those pairs hold a fifth of one model's polygons lying on the other's.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarn::gfx {

// The line for the listed (cached, valid) models, ending in a newline.
std::string course_statistics_line(const std::vector<uint32_t>& models);

}  // namespace kelvarn::gfx

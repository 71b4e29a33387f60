/*
 * Writes a picture as a binary PPM, refusing one whose byte count does not match its dimensions.
 */
#include <cstdio>

#include "gfx/renderer.h"

namespace kelvarn::gfx {

bool write_ppm(const std::string& path, const RgbPicture& picture) {
  if (picture.width < 1 || picture.height < 1 ||
      picture.rgb.size() != size_t(picture.width) * size_t(picture.height) * 3) {
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool header = std::fprintf(file, "P6\n%d %d\n255\n", picture.width, picture.height) > 0;
  const bool body = std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
  // Closing flushes buffered bytes, so a write error may first show here.
  const bool closed = std::fclose(file) == 0;
  return header && body && closed;
}

}  // namespace kelvarn::gfx

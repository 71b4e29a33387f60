/*
 * Builds the header and the samples as little-endian bytes in memory, whatever the host's byte
 * order, and writes them in two pieces. A failed write shows in the stream's state after the
 * close, and the partial file is then removed.
 */
#include "sound/wav_file.h"

#include <cstdio>
#include <fstream>
#include <limits>

namespace kelvarn::sound {

namespace {

void put_le(std::vector<uint8_t>& out, uint32_t value, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void put_text(std::vector<uint8_t>& out, const char* text) {
  for (const char* c = text; *c; ++c) out.push_back(uint8_t(*c));
}

}  // namespace

std::vector<uint8_t> wav_header(uint32_t data_bytes) {
  std::vector<uint8_t> h;
  put_text(h, "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the data.
  put_le(h, data_bytes + 36, 4);
  put_text(h, "WAVEfmt ");
  put_le(h, 16, 4);
  put_le(h, 1, 2);       // PCM
  put_le(h, 2, 2);       // channels
  put_le(h, 44100, 4);
  put_le(h, 176400, 4);  // bytes a second
  put_le(h, 4, 2);       // bytes a frame
  put_le(h, 16, 2);      // bits a sample
  put_text(h, "data");
  put_le(h, data_bytes, 4);
  return h;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples) {
  // Keeps 2 x samples + 36 within the header's 32-bit size field.
  if (samples.size() > (std::numeric_limits<uint32_t>::max() - 36) / 2) return false;
  // Opening truncates, so an earlier file at path is lost even when a later write fails.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  const std::vector<uint8_t> header = wav_header(uint32_t(samples.size() * 2));
  file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (const int16_t s : samples) put_le(bytes, uint16_t(s), 2);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  if (file) return true;
  std::remove(path.c_str());
  return false;
}

}  // namespace kelvarn::sound

/*
 * Moves raw memory images between the machine and plain binary files. The field dump and the crash
 * context both go through write_dump_file and carry on after a failed file; the first reports
 * failures to the losses, the second to standard error.
 */
#include "app/dump_files.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "app/trace_output.h"
#include "machine/devices.h"
#include "machine/kex1_device.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

const std::vector<uint8_t>* device_image(orv::Machine& m, uint32_t base) {
  const orv::Device* device = m.device_at(base);
  // Null when no device sits at the base; write_field_dump then counts that file as lost.
  return device ? &device->regs : nullptr;
}

}  // namespace

std::vector<uint8_t> read_dump_file(const std::string& path, size_t size) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return {};
  std::vector<uint8_t> bytes(size, 0);
  // A size of 0 gives an empty result just as a failure does, so callers cannot tell the two
  // apart.
  if (size != 0 && std::fread(bytes.data(), 1, size, file.get()) != size) return {};
  return bytes;
}

bool write_dump_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may only show here. The close stands first in
  // the condition so that it also runs after a failed write, and release keeps the deleter from
  // closing twice.
  return std::fclose(file.release()) == 0 && written;
}

void write_field_dump(const std::filesystem::path& folder, orv::Machine& m, OutputLosses& losses) {
  // The pairs point at the machine's own memory; nothing is copied before it is written.
  const std::pair<const char*, const std::vector<uint8_t>*> images[] = {
      {"wramh_", &m.wram_h},
      {"wraml_", &m.wram_l},
      {"kex1_", &m.kex1_vram},
      {"kex2_", &m.kex2_vram},
      {"cram_", &m.kex2_cram},
      {"kex2regs_", device_image(m, orv::kKex2RegsBase)},
      {"kex1regs_", device_image(m, orv::Kex1Device::kBase)},
      {"soundram_", &m.sound_ram},
      {"kex2disp_", &m.kex2_vram_disp},
      {"cramdisp_", &m.kex2_cram_disp},
      {"kex2regsdisp_", &m.kex2_regs_disp},
  };
  const std::string suffix = std::to_string(m.field) + ".bin";
  for (const auto& [prefix, image] : images) {
    // Field 120 gives wramh_120.bin.
    const std::filesystem::path path = folder / (prefix + suffix);
    if (!image || !write_dump_file(path, *image)) losses.report(path);
  }
}

std::string run_crash_context(const std::filesystem::path& folder, orv::Machine& m) {
  for (const auto& [name, image] : {std::pair{"wramh_stop.bin", &m.wram_h}, std::pair{"wraml_stop.bin", &m.wram_l}}) {
    const std::filesystem::path path = folder / name;
    if (!write_dump_file(path, *image)) std::fprintf(stderr, "run: cannot write %s\n", path.c_str());
  }
  return "field: " + std::to_string(m.field) + "\nrecent calls:" + m.recent_calls() + "\n";
}

}  // namespace kelvarn::app

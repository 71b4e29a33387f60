#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::app {

class OutputLosses;

// The first `size` bytes of the file, read untranslated; empty when the file cannot be opened or
// read or holds fewer bytes. Bytes past `size` are left unread.
std::vector<uint8_t> read_dump_file(const std::string& path, size_t size);

// Writes the bytes as the whole content of the file (created or replaced), untranslated.
bool write_dump_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Writes the eleven memory dumps of the current field into the folder: wramh_F.bin, wraml_F.bin,
// kex1_F.bin, kex2_F.bin, cram_F.bin, kex2regs_F.bin, kex1regs_F.bin, soundram_F.bin,
// kex2disp_F.bin, cramdisp_F.bin, kex2regsdisp_F.bin. A file that cannot be written is reported
// to the losses and the others are still written.
void write_field_dump(const std::filesystem::path& folder, orv::Machine& m, OutputLosses& losses);

// Run's crash context: writes wramh_stop.bin and wraml_stop.bin into the folder and returns
// "field: N\nrecent calls: ...\n".
std::string run_crash_context(const std::filesystem::path& folder, orv::Machine& m);

}  // namespace kelvarn::app

/*
 * Reads dumped console memory, draws it with a renderer made for this one call and writes a single
 * output file. Both commands read their main dumps first, then parse the options, and make the
 * renderer only when the arguments have been accepted. KEX1 pixels pass through the code as 16-bit
 * words in host order; the words read by --fb or written by the kex1 command are big-endian in the
 * file and are converted on the way. The first failure ends a command with its exit code.
 */
#include "app/picture_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/dispatch.h"
#include "app/dump_files.h"
#include "app/run_numbers.h"
#include "gfx/renderer.h"
#include "machine/guest_math.h"

namespace kelvarn::app {

namespace {

constexpr size_t kKex2RegsBytes = 288;
constexpr size_t kVramBytes = 0x80000;  // KEX2 and KEX1 video RAM, and the two frame buffers
constexpr size_t kCramBytes = 0x1000;
constexpr size_t kFrameBufferBytes = 0x40000;  // one frame buffer: 0x20000 words
constexpr size_t kColourOffsetEnable = 0x110;  // KEX2 register that switches the colour offset per layer

// The frame buffer's host-order words as the renderer reads them back.
std::vector<uint16_t> host_words(const std::vector<uint8_t>& bytes) {
  // An odd last byte would be dropped: 5 bytes give 2 words. The bytes are copied without a swap
  // because the renderer delivers them in host order already.
  std::vector<uint16_t> words(bytes.size() / 2);
  std::memcpy(words.data(), bytes.data(), words.size() * 2);
  return words;
}

}  // namespace

std::unique_ptr<gfx::Renderer> make_picture_renderer(bool hardware, std::string& error) {
  return hardware ? gfx::make_hardware_renderer(error) : gfx::make_renderer(true, error);
}

int compose_command(const std::vector<std::string>& words) {
  if (words.size() < 5) return usage();
  std::vector<uint8_t> regs = read_dump_file(words[1], kKex2RegsBytes);
  const std::vector<uint8_t> vram = read_dump_file(words[2], kVramBytes);
  const std::vector<uint8_t> cram = read_dump_file(words[3], kCramBytes);
  if (regs.empty() || vram.empty() || cram.empty()) return report_error("cannot read the snapshot files");
  const std::string& output = words[4];

  std::vector<uint8_t> kex1_vram;
  std::vector<uint16_t> kex1_words;
  bool hardware = false;
  for (size_t i = 5; i < words.size(); ++i) {
    const std::string& option = words[i];
    if (option == "--no-offset") {
      // Clears the 16-bit register in the copy read from the file, which is why regs alone is not
      // const. The empty check above has to come first, since this writes through regs.data().
      orv::store_be16(regs.data() + kColourOffsetEnable, 0);
    } else if (option == "--kex1" && i + 1 < words.size()) {
      // Moves i onto the operand, so the loop's own step goes on to the next option. A --kex1
      // without a path fails the size test and ends in usage().
      const std::string& path = words[++i];
      kex1_vram = read_dump_file(path, kVramBytes);
      // deviation: an unreadable KEX1 dump is an error, not a picture quietly without its layer.
      if (kex1_vram.empty()) return report_error("cannot read " + path);
    } else if (option == "--fb" && i + 2 < words.size()) {
      const std::vector<uint8_t> buffers = read_dump_file(words[i + 1], kVramBytes);
      const std::optional<uint64_t> index = parse_decimal(words[i + 2]);
      i += 2;
      if (!index) return usage();
      // The limit on the index keeps the reads below within kVramBytes: index 1 starts at byte
      // 0x40000 and ends at 0x80000.
      if (buffers.empty() || *index > 1) return report_error("cannot read the framebuffer dump");
      kex1_words.resize(kFrameBufferBytes / 2);
      const uint8_t* first = buffers.data() + *index * kFrameBufferBytes;
      for (size_t w = 0; w < kex1_words.size(); ++w) kex1_words[w] = uint16_t(orv::load_be16(first + 2 * w));
    } else if (option == "--hw") {
      hardware = true;
    } else {
      return usage();
    }
  }

  std::string error;
  const std::unique_ptr<gfx::Renderer> renderer = make_picture_renderer(hardware, error);
  if (!renderer) return report_error(error);
  // Runs after all options are parsed, so a --kex1 dump replaces the words of --fb whatever their
  // order on the command line.
  if (!kex1_vram.empty()) {
    std::vector<uint8_t> drawn;
    if (!renderer->draw_kex1_frame({kex1_vram, 0}, drawn, error, nullptr)) return report_error(error);
    kex1_words = host_words(drawn);
  }
  // The picture only points into these buffers, so they must live until read_picture returns. With
  // neither --kex1 nor --fb the layer pointer is null.
  const gfx::OrvanePicture picture{regs.data(), vram.data(), cram.data(),
                                   kex1_words.empty() ? nullptr : kex1_words.data()};
  gfx::RgbPicture rgb;
  if (!renderer->read_picture(picture, rgb, error)) return report_error(error);
  if (!gfx::write_ppm(output, rgb)) return report_error("cannot write " + output);
  return 0;
}

int kex1_command(const std::vector<std::string>& words) {
  if (words.size() < 3) return usage();
  const std::string& input = words[1];
  const std::string& output = words[2];
  const std::vector<uint8_t> vram = read_dump_file(input, kVramBytes);
  if (vram.empty()) return report_error("cannot read " + input);
  uint16_t erase = 0;
  for (size_t i = 3; i < words.size(); i += 2) {
    // The size test stops a last --erase without a value before words[i + 1] is read. When the
    // option is repeated, the last colour counts.
    if (words[i] != "--erase" || i + 1 == words.size()) return usage();
    // A colour wider than 16 bits would be cut silently: refused like a mistyped value.
    const std::optional<uint32_t> colour = parse_c_number(words[i + 1]);
    if (!colour || *colour > 0xFFFF) return usage();
    erase = uint16_t(*colour);
  }

  std::string error;
  const std::unique_ptr<gfx::Renderer> renderer = make_picture_renderer(false, error);
  if (!renderer) return report_error(error);
  std::vector<uint8_t> drawn;
  int32_t primitives = 0;
  if (!renderer->draw_kex1_frame({vram, erase}, drawn, error, &primitives)) return report_error(error);
  const std::vector<uint16_t> host = host_words(drawn);
  std::vector<uint8_t> big_endian(host.size() * 2);
  // Fixes the byte order of the file whatever the host: the word 0x1234 is stored as 12 34.
  for (size_t w = 0; w < host.size(); ++w) orv::store_be16(big_endian.data() + 2 * w, host[w]);
  if (!write_dump_file(output, big_endian)) return report_error("cannot write " + output);
  std::printf("kex1: %d primitives\n", int(primitives));
  std::fflush(stdout);
  return 0;
}

}  // namespace kelvarn::app

/*
 * Reads the code lengths, then decodes one symbol per output byte; the final overrun check rejects
 * output made from bits past the input's end.
 */
#include "cd/huffman_codec.h"

#include "cd/huffman.h"

namespace kelvarn::cd {

bool HuffmanCodec::decompress(std::span<const uint8_t> in, std::span<uint8_t> out) {
  BitReader bits(in);
  HuffmanDecoder decoder(256, 16);
  if (!decoder.read_huffman_coded_lengths(bits)) return false;
  for (uint8_t& byte : out) {
    int symbol = decoder.decode(bits);
    if (symbol < 0) return false;
    byte = uint8_t(symbol);
  }
  return !bits.overrun();
}

}  // namespace kelvarn::cd

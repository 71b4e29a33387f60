// The registers a KEX2 picture's pipeline is specialised for, shared by "kex2 ps" and the renderer: X(id, n) for
// specialization constant `id` holding register n. They say which layers are on and how each reads its dots,
// names, windows and colours, and change far less often than a field; the rest stay per-picture data.
// Constant 0 says whether the pipeline is specialised at all, 1 is the sprite layer's presence and 2 its heap index.
#define KEX2_SET_UP_REGISTERS(X)                                                                                 \
  X(3, 0x00) X(4, 0x0E) X(5, 0x20) X(6, 0x28) X(7, 0x2A) X(8, 0x30) X(9, 0x32) X(10, 0x34) X(11, 0x36)          \
  X(12, 0x38) X(13, 0x3A) X(14, 0x9A) X(15, 0xB0) X(16, 0xD0) X(17, 0xD2) X(18, 0xD4) X(19, 0xD6) X(20, 0xE0)  \
  X(21, 0xEA) X(22, 0xEC) X(23, 0xEE) X(24, 0xF8) X(25, 0xFA) X(26, 0xFC) X(27, 0x110) X(28, 0x112)
#define KEX2_SET_UP_CONSTANTS 29

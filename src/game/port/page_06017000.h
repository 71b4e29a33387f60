#pragma once
// page_06017000: routines at 0x06017000-0x06017fff.
#include <cstdint>

#include "game/guest_entry.h"

namespace kelvarn::game {

// Sound requests, the stream's start check and the Wenk commands.
void f_0601704c(uint32_t word);    // queue a request word (four at most)
void f_06017080();                 // stream reset
void f_0601708c();                 // stream start check
void f_060170c4();                 // one field of the stream
void f_060170d0();                 // stream step: the first half filled
void f_06017164();                 // stream step: 64 words a field
void f_060171f4();                 // stream step: zeros after the data
void f_0601727c();                 // stream step: start after data within the first half
void f_060172e8();                 // stream stop: the stop step, tried at once
void f_0601734c(uint32_t period);  // volume fade from level index 6
void f_06017360(uint32_t period);  // volume fade from level index 7
void f_06017374();                 // one frame of the volume fade
void f_060173ac(uint32_t song, uint32_t effect);  // song start when the music flags allow
void f_06017418();                 // race sound start
void f_06017454();                 // queues emptied, volume fade off
void f_06017474();                 // sound pause
void f_060174a8(uint32_t word);    // one command to every sequence player
void f_060174ec();                 // sound continue
void f_06017514();                 // race sound stop
void f_0601753c();                 // engine words silent
void f_06017548();                 // engine words idle
uint32_t f_06017580();             // per-frame flush
void f_060175a4();                 // flush after waiting for the driver
void f_06017628();                 // race sound start of a replay of recorded pads
void f_060176e8(uint32_t n);       // template n sent at once, waited for
void f_0601770c();                 // the course's replay archives and pieces
void f_06017764();                 // the common and the course's replay archives
void f_0601779c();                 // the four replay music pieces chosen
uint32_t f_0601783c(uint32_t offset);                     // score base of a count byte
uint32_t f_0601785a(uint32_t course, uint32_t base);      // base plus the course's time bonus
void f_0601798c();                 // Wenk command 25
GuestWord f_060179e0();            // the mode-0 peripheral bytes once ready, else 0
void f_06017a08();                 // Wenk command 2
void f_06017a2e();                 // Wenk command 3
void f_06017a5c();                 // Wenk command 6: sound driver start
void f_06017a82();                 // Wenk command 7: sound driver stop

uint32_t f_06017b28();
void f_06017b90(uint32_t job);
uint32_t f_06017bac();
uint32_t f_06017d18();
void f_06017d24(uint32_t m);
void f_06017d4c(uint32_t m);
void f_06017d4e(uint32_t m, uint32_t source);
void f_06017d88(uint32_t source, uint32_t destination);
void f_06017dbc(uint32_t m, uint32_t x, uint32_t y, uint32_t z);
void f_06017dd0(uint32_t m, uint32_t vector);
void f_06017ebc(uint32_t m, uint32_t sx, uint32_t sy, uint32_t sz);
void f_06017f34(uint32_t m);
void f_06017f70(uint32_t m, uint32_t radians);
void f_06017f76(uint32_t m, uint32_t turns);
void f_06017fbc(uint32_t m, uint32_t radians);
void f_06017fc2(uint32_t m, uint32_t turns);

}  // namespace kelvarn::game

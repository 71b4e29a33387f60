/*
 * Walks the calling thread's stack with backtrace, drops the frames before the one asked for and
 * writes each frame that remains as one line, put together in a fixed local buffer.
 */
#include "app/crash_stack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>

#include "files/file_io.h"
#include "machine/fixed_text.h"

namespace kelvarn::app {
namespace {

constexpr int kMaxFrames = 48;
constexpr int kMaxSkipped = 16;  // frames of the reporter and of the signal delivery

void write_frame(int fd, void* pc, bool may_allocate) {
  char line[512];
  orv::FixedText text(line, sizeof line - 1);
  uintptr_t address = reinterpret_cast<uintptr_t>(pc);
  Dl_info info{};
  text.add("  ");
  if (::dladdr(pc, &info) && info.dli_sname) {
    int status = -1;
    // status stays -1 when demangling is not allowed and is nonzero when it fails, as for a plain
    // C name, so the raw symbol name is written then; free accepts the null pointer both cases
    // leave.
    char* demangled = may_allocate ? abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status) : nullptr;
    text.add(status == 0 ? demangled : info.dli_sname).add("+0x");
    std::free(demangled);
    text.add_hex(address - reinterpret_cast<uintptr_t>(info.dli_saddr), 1, false);
  } else if (info.dli_fname) {
    // No exported name: the module and the offset into it, as addr2line takes them.
    text.add(info.dli_fname).add("+0x").add_hex(address - reinterpret_cast<uintptr_t>(info.dli_fbase), 1, false);
  } else {
    text.add("0x").add_hex(address, 16, false);
  }
  text.add('\n');
  files::write_fully(fd, text.view());
}

}  // namespace

void prepare_stack_walk() {
  void* frames[2];
  ::backtrace(frames, 2);
}

void write_stack(int fd, uintptr_t first_pc, bool may_allocate) {
  void* frames[kMaxFrames + kMaxSkipped];
  // The extra entries leave room for the frames dropped from the front, so 48 can still remain
  // after up to 16 are skipped.
  int count = ::backtrace(frames, kMaxFrames + kMaxSkipped);
  int first = 0;
  for (int i = 0; i < count; ++i) {
    if (reinterpret_cast<uintptr_t>(frames[i]) == first_pc) {
      first = i;
      break;
    }
  }
  int end = count - first > kMaxFrames ? first + kMaxFrames : count;
  for (int i = first; i < end; ++i) write_frame(fd, frames[i], may_allocate);
}

}  // namespace kelvarn::app

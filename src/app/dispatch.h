#pragma once
// The program's entry after the process start: the command line as a list of words, the disc
// image option taken out of it, and one command chosen by its first word.
#include <string>
#include <vector>

namespace kelvarn::app {

// Set once the program has let go of its console; errors then also need another way to the user.
// A Linux build keeps its terminal, so this stays false there.
extern bool console_detached;

inline constexpr char kUsageText[] =
    "usage: kelvarn [--disc <path.chd>] [play] | run ... | search ... | info | ls | sha1 <file|track:N> | extract <file> <out>\n"
    "       | snd-song <SET.DAT> <map> <bank> <song> <seconds> <out.wav> [options]\n"
    "       | compose <regs> <kex2> <cram> <out.ppm> [--no-offset] [--kex1 <kex1>] [--fb <fb> <0|1>] [--hw]\n"
    "       | kex1 <kex1> <out> [--erase <colour>]\n"
    "       (no command: play)\n";

// Prints "kelvarn: <message>" on standard error; returns the exit code 1.
int report_error(const std::string& message);
// Prints the usage text on standard error; returns the exit code 2.
int usage();

// Takes the first "--disc <path>" pair out of the words and returns the path; empty when none.
std::string take_disc_option(std::vector<std::string>& words);

// Runs the command the words name (the words after the program's name) and returns the exit code.
int run_command_line(std::vector<std::string> words);

}  // namespace kelvarn::app

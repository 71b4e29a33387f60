// Looking up a field of an input script with many periodic lines: a field costs about the lines
// that can hold it, not every line of the script.
#include <benchmark/benchmark.h>

#include <string>

#include "app/input_script.h"
#include "app/input_script_reader.h"

namespace {

using kelvarn::app::InputScript;

// 200,000 periodic lines in ranges of 100 fields, one after the other, under one long line.
InputScript many_periodic_lines() {
  std::string text = "0-100000000/7x1 P1_Start\n";
  for (uint64_t i = 0; i < 200000; ++i)
    text += std::to_string(100 * i) + "-" + std::to_string(100 * i + 99) + "/4x2 P1_A\n";
  InputScript script;
  std::string error;
  if (!kelvarn::app::parse_input_script(text, "bench.txt", script, error)) std::abort();
  return script;
}

void BM_ScriptLookupManyPeriodicLines(benchmark::State& state) {
  static const InputScript script = many_periodic_lines();
  uint64_t field = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(script.pads_at(field));
    field = (field + 997) % 20000000;
  }
}
BENCHMARK(BM_ScriptLookupManyPeriodicLines);

}  // namespace

#pragma once
// A benchmark's timed loop as callgrind counts it: with collection off until
// then (valgrind --tool=callgrind --collect-atstart=no), the loop alone is
// collected and dumped as "<name> <iterations>", so that the instructions of
// one iteration are the dump's summary divided by the iterations,
//   grep -h -e "^desc: Trigger" -e "^summary" cg.out.*
// Built without valgrind's header, the requests do nothing.
#include <benchmark/benchmark.h>

#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label)
#endif

namespace vx::bench {

// The timed loop of `body`, collected alone and dumped under `name`.
template <typename Body>
void CollectedLoop(benchmark::State& state, const std::string& name, Body& body) {
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  for (auto _ : state) body();
  CALLGRIND_TOGGLE_COLLECT;
  const std::string label = name + " " + std::to_string(state.iterations());
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  (void)label;
}

}  // namespace vx::bench

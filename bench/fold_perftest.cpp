// How fast words fold, short ones as typed and very long ones.
#include <benchmark/benchmark.h>

#include <string>

#include "hash.h"

namespace {

void BM_FoldWord(benchmark::State& state) {
  std::string word;
  for (std::int64_t i = 0; i < state.range(0); ++i) word += static_cast<char>('a' + i * 7 % 26 + (i % 5 == 0) * 0x80);
  for (auto _ : state) benchmark::DoNotOptimize(fold(word));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FoldWord)->Arg(3)->Arg(8)->Arg(64)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();

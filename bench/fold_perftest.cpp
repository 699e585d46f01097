// How fast words fold, short ones as typed and very long ones, from the
// start of their buffer and from one byte past it.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "hash.h"

namespace {

// state.range(0) bytes of letters with a high byte in every five, after
// state.range(1) bytes of no interest.
std::string wordFor(const benchmark::State& state) {
  std::string word(static_cast<std::size_t>(state.range(1)), '-');
  for (std::int64_t i = 0; i < state.range(0); ++i) word += static_cast<char>('a' + i * 7 % 26 + (i % 5 == 0) * 0x80);
  return word;
}

void BM_FoldWord(benchmark::State& state) {
  const std::string buffer = wordFor(state);
  const std::string_view word = std::string_view(buffer).substr(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(fold(word));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FoldWord)
    ->ArgNames({"bytes", "from"})
    ->ArgsProduct({{3, 8, 64, 1 << 20}, {0, 1}})
    ->Args({1 << 28, 1});

}  // namespace

BENCHMARK_MAIN();

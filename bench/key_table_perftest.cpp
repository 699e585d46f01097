// What the table costs to make, to store into and to look up during a walk.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "key_table.h"

namespace {

void BM_CreateTable(benchmark::State& state) {
  const auto M = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    KeyTable keys;
    benchmark::DoNotOptimize(keys.create(M));
  }
}
BENCHMARK(BM_CreateTable)->Arg(97)->Arg(1000003)->Arg(20000000)->Arg(400000000)->Arg(2147483647)
    ->Unit(benchmark::kMillisecond);

// Stores distinct words spread over the table, as a filling table sees them.
void BM_StoreWords(benchmark::State& state) {
  const auto M = static_cast<std::int32_t>(state.range(0));
  const std::int32_t stores = M < 2000 ? M : 2000;
  for (auto _ : state) {
    state.PauseTiming();
    KeyTable keys;
    keys.create(M);
    state.ResumeTiming();
    for (std::int32_t i = 0; i < stores; ++i) {
      keys.store(static_cast<std::int32_t>((std::int64_t{i} * 7919) % M), "word" + std::to_string(i));
    }
    benchmark::DoNotOptimize(keys.listing().data());
  }
  state.SetItemsProcessed(state.iterations() * stores);
}
BENCHMARK(BM_StoreWords)->Arg(97)->Arg(2003)->Arg(1000003);

// A few stores into a table of 400000000 slots, each into a stretch of free
// slots of its own: every store beyond the first, against the time to make
// the table (BM_CreateTable/400000000). Lines of 800 MB are not written here.
void BM_StoreIntoHugeTable(benchmark::State& state) {
  constexpr std::int32_t M = 400000000;
  constexpr int kStores = 40;
  for (auto _ : state) {
    state.PauseTiming();
    KeyTable keys;
    keys.create(M);
    keys.store(12345, "first");
    state.ResumeTiming();
    for (int i = 1; i < kStores; ++i) {
      keys.store(static_cast<std::int32_t>(std::int64_t{i} * 9999991 % M), "word" + std::to_string(i));
    }
    benchmark::DoNotOptimize(keys.listing().data());
  }
  state.SetItemsProcessed(state.iterations() * (kStores - 1));
  state.counters["per_store"] = benchmark::Counter(static_cast<double>(state.iterations() * (kStores - 1)),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreIntoHugeTable)->Unit(benchmark::kMicrosecond);

// Stores 2001 to 12000 of words far apart, each with its listing made, as
// the program makes it after every store: the same at any size, since free
// stretches cost nothing (bench/patterns.py measures the whole program).
void BM_StoreScattered(benchmark::State& state) {
  const auto M = static_cast<std::int32_t>(state.range(0));
  constexpr std::int64_t kFirst = 2000, kStores = 12000;
  auto slotOf = [M](std::int64_t i) { return static_cast<std::int32_t>(i * 2654435761 % M); };
  for (auto _ : state) {
    state.PauseTiming();
    KeyTable keys;
    keys.create(M);
    for (std::int64_t i = 0; i < kFirst; ++i) keys.store(slotOf(i), "word" + std::to_string(i));
    state.ResumeTiming();
    for (std::int64_t i = kFirst; i < kStores; ++i) {
      const std::int32_t slot = slotOf(i);
      if (!keys.word(slot).empty()) continue;
      keys.store(slot, "word" + std::to_string(i));
      benchmark::DoNotOptimize(keys.listing().data());
    }
  }
  state.SetItemsProcessed(state.iterations() * (kStores - kFirst));
}
BENCHMARK(BM_StoreScattered)->Arg(20000000)->Arg(2147483647)->Unit(benchmark::kMillisecond);

// Distinct words into slots at random of a wide table, each store with its
// listing made, as the program makes it: once they are all in, words some
// tens of slots apart, whose line is spelled out in blocks of its bytes.
// "pieces" is the last listing's count (bench/floor_ratio.py --peer
// measures the whole program).
void BM_StoreWide(benchmark::State& state) {
  const auto M = static_cast<std::int32_t>(state.range(0));
  const auto stores = static_cast<std::int32_t>(state.range(1));
  std::mt19937 random(2027);
  std::vector<std::int32_t> slots;
  std::vector<bool> taken(static_cast<std::size_t>(M));
  while (static_cast<std::int32_t>(slots.size()) < stores) {
    const auto slot = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(M));
    if (!taken[static_cast<std::size_t>(slot)]) slots.push_back(slot);
    taken[static_cast<std::size_t>(slot)] = true;
  }
  std::size_t pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    KeyTable keys;
    keys.create(M);
    state.ResumeTiming();
    for (std::int32_t i = 0; i < stores; ++i) {
      keys.store(slots[static_cast<std::size_t>(i)], "word" + std::to_string(i));
      benchmark::DoNotOptimize(keys.listing().data());
    }
    pieces = keys.listing().size();
  }
  state.SetItemsProcessed(state.iterations() * stores);
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_StoreWide)->Args({100000, 2000})->Args({200003, 10000})->Unit(benchmark::kMillisecond);

// Looks at every slot of a full table, as long probe walks do.
void BM_SlotWord(benchmark::State& state) {
  const auto M = static_cast<std::int32_t>(state.range(0));
  KeyTable keys;
  keys.create(M);
  for (std::int32_t slot = 0; slot < M; ++slot) keys.store(slot, "w" + std::to_string(slot));
  for (auto _ : state) {
    for (std::int32_t slot = 0; slot < M; ++slot) benchmark::DoNotOptimize(keys.word(slot));
  }
  state.SetItemsProcessed(state.iterations() * M);
}
BENCHMARK(BM_SlotWord)->Arg(97)->Arg(2003)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();

// Memory per recorded move-tree node, counted at operator new: this program replaces the global
// allocation functions with ones that count the bytes each request asks for.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "game.h"
#include "position.h"

namespace {
std::uint64_t requestedBytes = 0;  // every byte ever asked for
std::uint64_t releasedBytes = 0;   // the bytes of the requests given back

// Each block carries its requested size in front of it, so that delete can count it back.
constexpr std::size_t header = alignof(std::max_align_t);

void* countedAlloc(std::size_t size) noexcept {
  void* raw = std::malloc(size + header);
  if (raw == nullptr) return nullptr;
  *static_cast<std::size_t*>(raw) = size;
  requestedBytes += size;
  return static_cast<char*>(raw) + header;
}

void countedFree(void* block) noexcept {
  if (block == nullptr) return;
  void* raw = static_cast<char*>(block) - header;
  releasedBytes += *static_cast<std::size_t*>(raw);
  std::free(raw);
}

void* countedNew(std::size_t size) {
  if (void* block = countedAlloc(size)) return block;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return countedNew(size); }
void* operator new[](std::size_t size) { return countedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void operator delete(void* block) noexcept { countedFree(block); }
void operator delete[](void* block) noexcept { countedFree(block); }
void operator delete(void* block, std::size_t) noexcept { countedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { countedFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { countedFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { countedFree(block); }

namespace {

std::size_t treeNodes(const Move* root) {
  std::size_t nodes = 0;
  std::vector<const Move*> pending{root};
  while (!pending.empty()) {
    const Move* node = pending.back();
    pending.pop_back();
    ++nodes;
    for (const Move* child : node->choices) pending.push_back(child);
  }
  return nodes;
}

// A game of "go" commands from the starting position, as a GUI would send them: the engine
// plays both sides until the game ends or `plies` moves are made. The moves are chosen by a
// clock that counts its calls, so every run plays the same game. Reports, for the first game
// of the process, the bytes the game still holds per node of its move tree (the node, its
// records and its share of its parent's list of continuations), and every byte requested
// meanwhile per node.
void goGame(benchmark::State& state) {
  const int plies = static_cast<int>(state.range(0));
  static double heldPerNode = 0;
  static double requestedPerNode = 0;
  static double nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto dispatched = std::make_unique<bench::DispatchedGame>();
    const std::uint64_t requestedBefore = requestedBytes;
    const std::uint64_t heldBefore = requestedBytes - releasedBytes;
    state.ResumeTiming();
    dispatched->playGo(plies);
    state.PauseTiming();
    // Only the first game of the process counts: later ones take their nodes from the ones the
    // earlier games gave back to the node pool, which operator new does not see again.
    if (nodes == 0) {
      const auto count = static_cast<double>(treeNodes(dispatched->game().moveTree->root));
      nodes = count;
      heldPerNode = static_cast<double>(requestedBytes - releasedBytes - heldBefore) / count;
      requestedPerNode = static_cast<double>(requestedBytes - requestedBefore) / count;
    }
    dispatched.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = nodes;
  state.counters["bytes/node"] = heldPerNode;
  state.counters["requested/node"] = requestedPerNode;
}
BENCHMARK(goGame)->Name("memory/go-game")->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

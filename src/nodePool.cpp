#include "nodePool.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_ASAN 1
#endif
#endif
#ifdef TARNWICK_ASAN
#include <sanitizer/asan_interface.h>
#define TARNWICK_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TARNWICK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TARNWICK_POISON(address, size) (static_cast<void>(address), static_cast<void>(size))
#define TARNWICK_UNPOISON(address, size) (static_cast<void>(address), static_cast<void>(size))
#endif

namespace {
// The pool of nodes.
struct FreeNode {
  FreeNode* next;
};
FreeNode* freeNodes = nullptr;
char* blockCursor = nullptr;
char* blockEnd = nullptr;
constexpr std::size_t nodesPerBlock = 128;
// Nodes handed out and not yet given back. When the last one comes back (a game's tree is
// released before the next game's root is made), the free list is dropped and the blocks are
// handed out again in address order: a free list left by releasing a tree is scattered, and
// following it costs a cache miss per node, where walking a block is read ahead by the cache.
std::size_t liveNodes = 0;
std::size_t nextBlock = 0;  // the index in nodeStarts of the block after the one in use
// Every block, so that leak checkers find them from here and not only through free nodes.
std::vector<void*>& nodeBlocks() {
  static auto* blocks = new std::vector<void*>();
  return *blocks;
}
// The first line-aligned node of each block of nodes, in the order they were allocated.
std::vector<char*>& nodeStarts() {
  static auto* starts = new std::vector<char*>();
  return *starts;
}
}  // namespace

#ifndef TARNWICK_ASAN
namespace {
FreeNode* freeSmallBlocks = nullptr;
char* smallCursor = nullptr;
char* smallEnd = nullptr;
// Few blocks at a time: a game records far fewer captures than nodes.
constexpr std::size_t smallBlocksPerChunk = 64;
static_assert(smallBlockSize % alignof(void*) == 0 && smallBlockSize >= sizeof(FreeNode));
}  // namespace
#endif

void* takeSmallBlock() {
#ifdef TARNWICK_ASAN
  return ::operator new(smallBlockSize);  // each block checked on its own
#else
  if (FreeNode* block = freeSmallBlocks; block != nullptr) {
    freeSmallBlocks = block->next;
    return block;
  }
  if (smallCursor == smallEnd) {
    smallCursor = static_cast<char*>(::operator new(smallBlocksPerChunk* smallBlockSize));
    nodeBlocks().push_back(smallCursor);
    smallEnd = smallCursor + smallBlocksPerChunk * smallBlockSize;
  }
  void* block = smallCursor;
  smallCursor += smallBlockSize;
  return block;
#endif
}

void giveSmallBlock(void* block) noexcept {
#ifdef TARNWICK_ASAN
  ::operator delete(block);
#else
  auto* freed = static_cast<FreeNode*>(block);
  freed->next = freeSmallBlocks;
  freeSmallBlocks = freed;
#endif
}

namespace {
// Moves the block cursor on to the next block of nodes, allocating it when every block is in
// use. Kept out of takeNode, which then saves no registers on its usual path.
[[gnu::noinline]] void openNextBlock(std::size_t size) {
  std::vector<char*>& starts = nodeStarts();
  if (nextBlock == starts.size()) {
    // One line more than the nodes need, so that the first node can start on a line.
    void* const block = ::operator new(nodesPerBlock* size + cacheLineSize);
    nodeBlocks().push_back(block);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    starts.push_back(static_cast<char*>(block) + (cacheLineSize - address % cacheLineSize) % cacheLineSize);
  }
  blockCursor = starts[nextBlock++];
  blockEnd = blockCursor + nodesPerBlock * size;
}
}  // namespace

void* takeNode(std::size_t size) {
  ++liveNodes;
  if (FreeNode* node = freeNodes; node != nullptr) {
    TARNWICK_UNPOISON(node, size);
    freeNodes = node->next;
    // Released nodes lie scattered; the next one is fetched while this one is being filled.
#ifndef TARNWICK_ASAN
    if (freeNodes != nullptr) __builtin_prefetch(freeNodes, 1);
#endif
    return node;
  }
  if (blockCursor == blockEnd) openNextBlock(size);
  void* node = blockCursor;
  blockCursor += size;
  TARNWICK_UNPOISON(node, size);  // a block handed out again was poisoned when freed
  return node;
}

void giveNode(void* node, std::size_t size) noexcept {
  if (--liveNodes == 0) {
    // Every node is free: the blocks are handed out again from the first.
    freeNodes = nullptr;
    nextBlock = 0;
    blockCursor = blockEnd = nullptr;
  } else {
    auto* freed = static_cast<FreeNode*>(node);
    freed->next = freeNodes;
    freeNodes = freed;
  }
  TARNWICK_POISON(node, size);
}

#include "nodePool.h"

namespace {
constexpr std::size_t nodesPerBlock = 128;
// Few blocks at a time: a game records far fewer captures than nodes.
constexpr std::size_t smallBlocksPerChunk = 64;
static_assert(smallBlockSize % alignof(void*) == 0 && smallBlockSize >= sizeof(pools::FreeBlock));

// Every block, so that leak checkers find them from here and not only through free nodes.
std::vector<void*>& allBlocks() {
  static auto* blocks = new std::vector<void*>();
  return *blocks;
}
// The first line-aligned node of each block of nodes, in the order they were allocated.
std::vector<char*>& nodeStarts() {
  static auto* starts = new std::vector<char*>();
  return *starts;
}
}  // namespace

namespace pools {

void openNextNodeBlock(std::size_t size) {
  std::vector<char*>& starts = nodeStarts();
  if (nextNodeBlock == starts.size()) {
    // One line more than the nodes need, so that the first node can start on a line.
    void* const block = ::operator new(nodesPerBlock* size + cacheLineSize);
    allBlocks().push_back(block);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    starts.push_back(static_cast<char*>(block) + (cacheLineSize - address % cacheLineSize) % cacheLineSize);
  }
  nodes.cursor = starts[nextNodeBlock++];
  nodes.end = nodes.cursor + nodesPerBlock * size;
}

void openSmallChunk() {
  smallBlocks.cursor = static_cast<char*>(::operator new(smallBlocksPerChunk* smallBlockSize));
  allBlocks().push_back(smallBlocks.cursor);
  smallBlocks.end = smallBlocks.cursor + smallBlocksPerChunk * smallBlockSize;
}

}  // namespace pools

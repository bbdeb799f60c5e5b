// The move tree's operations: a node's allocation from the pool of nodes, its king roles, and
// the release of a subtree in a loop; the tree that owns the root.
#include "moveTree.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {
static_assert(sizeof(void*) != 8 || sizeof(Move) == cacheLineSize, "a node is one cache line on 64-bit systems");
// The king roles of the nodes that have them (Move::kingRoles).
std::unordered_map<const Move*, KingRoles>& kingRolesOf() {
  static auto* roles = new std::unordered_map<const Move*, KingRoles>();
  return *roles;
}
}  // namespace

// Nodes come from the pool of nodes (nodePool.h); anything of another size (a class derived
// from Move) from the heap.
void* Move::operator new(std::size_t size) {
  if (size != sizeof(Move)) return ::operator new(size);
  return takeNode(sizeof(Move));
}

void Move::operator delete(void* node, std::size_t size) noexcept {
  if (node == nullptr) return;
  if (size != sizeof(Move)) {
    ::operator delete(node);
    return;
  }
  giveNode(node, sizeof(Move));
}

Move::~Move() {
  releaseChoices();
  if ((marks & kingRolesMark) != 0) kingRolesOf().erase(this);
}

KingRoles* Move::recordedKingRoles() const { return &kingRolesOf().at(this); }

KingRoles& Move::ownKingRoles() {
  marks |= kingRolesMark;
  return kingRolesOf()[this];
}

void Move::releaseChoices() {
  // Most nodes are leaves: every trial of a reply leaves one.
  if (choices.empty()) return;
  // Detach every descendant before deleting it, so that each destructor finds no children and
  // a line of a million plies is released in a loop, not a million nested calls.
  std::vector<Move*> pending(choices.begin(), choices.end());
  choices.clear();
  continuationTexts = 0;
  while (!pending.empty()) {
    Move* node = pending.back();
    pending.pop_back();
    pending.insert(pending.end(), node->choices.begin(), node->choices.end());
    node->choices.clear();
    delete node;
  }
}

MoveTree::MoveTree(Game* g) : gm(g) {}

MoveTree::~MoveTree() { delete root; }

#include "moveTree.h"

#include <algorithm>

MoveText::MoveText(std::string_view text) : length(static_cast<std::uint8_t>(std::min(text.size(), capacity))) {
  std::copy_n(text.data(), length, chars);
}

Move::Move() = default;

Move::Move(Move* p) : turn(p == nullptr ? 0 : p->turn + 1), parent(p) {}

Move::~Move() {
  releaseChoices();
  delete kingRoles;
}

void Move::releaseChoices() {
  // Detach every descendant before deleting it, so that each destructor finds no children and
  // a line of a million plies is released in a loop, not a million nested calls.
  std::vector<Move*> pending(choices.begin(), choices.end());
  choices.clear();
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

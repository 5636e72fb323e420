// Move ordering: the killer slots per ply, the history counters per
// from/to pair, and the bonuses the principal search adds from them.
#include <cstring>

#include "search/search.h"

namespace {

constexpr int KILLER1_SCORE = 0x200002;
constexpr int KILLER2_SCORE = 0x200001;
constexpr int HISTORY_LIMIT = 0xfffff;

// Killers come from sibling nodes, other positions: they match on squares
// alone, unlike SameMove and IdenticalMove.
inline bool SameSquares(const Move &a, const Move &b) {
  return a.nFrom == b.nFrom && a.nTo == b.nTo;
}

// Killer rows exist for plies 0..SEARCH_MAX_PLY + 1; anything else has none.
inline bool KillerPly(int ply) { return ply >= 0 && ply < SEARCH_MAX_PLY + 2; }

}  // namespace

void ClearKillers(SearchState &s) {
  for (auto &row : s.killers) {
    for (auto &slot : row) {
      std::memset(&slot.move, 0, sizeof(slot.move));
      slot.score = -SCORE_INFINITE;
    }
  }
}

void ClearHistory(SearchState &s) { std::memset(s.historyTable, 0, sizeof(s.historyTable)); }

void AddOrderingScores(const SearchState &s, Move *list, int count, int ply) {
  for (int k = 0; k < count; k++) list[k].nScore += s.historyTable[list[k].nFrom & 63][list[k].nTo & 63];
  if (!KillerPly(ply)) return;
  const Move &killer1 = s.killers[ply][0].move;
  const Move &killer2 = s.killers[ply][1].move;
  for (int k = 0; k < count; k++) {
    Move &m = list[k];
    if (m.nScore >= KILLER1_SCORE) continue;
    if (SameSquares(m, killer1)) m.nScore = KILLER1_SCORE;
    if (SameSquares(m, killer2)) m.nScore = KILLER2_SCORE;
  }
}

void UpdateKillers(SearchState &s, const Move &move, int score, int ply) {
  if (move.nFlags & (MF_CAPTURE | MF_PROMOTION)) return;
  if (!KillerPly(ply)) return;
  KillerSlot *slots = s.killers[ply];
  if (SameSquares(move, slots[0].move) || SameSquares(move, slots[1].move)) return;
  if (score > slots[0].score) {
    slots[1] = slots[0];
    slots[0].move = move;
    slots[0].score = score;
  } else if (score > slots[1].score) {
    slots[1].move = move;
    slots[1].score = score;
  }
}

void UpdateHistory(SearchState &s, const Move &move, int depth) {
  if ((move.nFlags & MF_CAPTURE) || depth < 2) return;
  int &entry = s.historyTable[move.nFrom & 63][move.nTo & 63];
  entry += depth * depth;
  if (entry > HISTORY_LIMIT) {
    for (auto &row : s.historyTable)
      for (int &value : row) value /= 2;
  }
}

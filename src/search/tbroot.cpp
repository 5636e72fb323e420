// The Syzygy tables at the root: which moves a search may play when they know
// the position, and what score it shows; and the scores of their answers in the tree.
#include <climits>

#include "platform/config.h"
#include "search/search.h"
#include "tablebase/syzygy.h"

Move TablebaseRootMoves[MAX_MOVES];
int nTablebaseRootMoves = 0;
int nTablebaseRootScore = 0;

namespace {

// Ranks of the results, far enough apart that plies (under RESULT_STEP) only
// order moves of one result.
constexpr int RESULT_STEP = 1 << 20;

// The result as the search counts it: with the fifty-move rule a cursed win
// and a blessed loss are draws, without it a win and a loss.
int Counted(SyzygyResult result) {
  if (result == SYZYGY_CURSED_WIN) return nSyzygy50MoveRule ? SYZYGY_CURSED_WIN : SYZYGY_WIN;
  if (result == SYZYGY_BLESSED_LOSS) return nSyzygy50MoveRule ? SYZYGY_BLESSED_LOSS : SYZYGY_LOSS;
  return result;
}

// Higher is better: a win sooner, a cursed win (a draw the opponent can still
// spoil) before a plain draw, a loss later. Every drawing move ranks the same,
// so that the search chooses among them.
int Rank(const SyzygyRootMove &m) {
  const int result = Counted(m.result);
  const int plies = m.plies < RESULT_STEP ? m.plies : RESULT_STEP - 1;
  int rank = (result + 2) * RESULT_STEP;
  if (result > 0) rank += RESULT_STEP - 1 - plies;
  if (result < 0) rank += plies;
  return rank;
}

int RootScore(const SyzygyRootMove &m) {
  const int result = Counted(m.result);
  const int plies = m.plies < TB_WIN_PLIES_MAX ? m.plies : TB_WIN_PLIES_MAX;
  if (result == SYZYGY_WIN) return SCORE_TB_WIN - plies;
  if (result == SYZYGY_LOSS) return plies - SCORE_TB_WIN;
  return 0;
}

bool Matches(const Move &move, const SyzygyRootMove &m) {
  const int promotion = (move.nFlags & MF_PROMOTION) ? (move.nFlags & MF_PROMO) : 0;
  return move.nFrom == m.from && move.nTo == m.to && promotion == m.promotion;
}

}  // namespace

void RankTablebaseRoot(SearchState &s) {
  nTablebaseRootMoves = 0;
  Position &pos = GamePosition;
  if (nSyzygyPieces == 0 || !SyzygyCovers(pos, nSyzygyProbeLimit)) return;
  SyzygyRootMove probed[MAX_MOVES];
  const int n = ProbeSyzygyRoot(pos, probed, MAX_MOVES);
  if (n == 0) return;
  s.nTbHits += (uint64_t)n;
  Move list[MAX_MOVES];
  const int count = GenerateMoves(pos, list, 0);
  int best = INT_MIN, bestIndex = -1;
  for (int i = 0; i < n; i++)
    if (Rank(probed[i]) > best) best = Rank(probed[i]), bestIndex = i;
  int kept = 0;
  for (int i = 0; i < n; i++) {
    if (Rank(probed[i]) != best) continue;
    int k = 0;
    while (k < count && !Matches(list[k], probed[i])) k++;
    // The library's moves are the board's; one that is not leaves the root to the search.
    if (k == count) {
      nTablebaseRootMoves = 0;
      return;
    }
    TablebaseRootMoves[kept++] = list[k];
  }
  nTablebaseRootScore = RootScore(probed[bestIndex]);
  nTablebaseRootMoves = kept;
}

int KeepRootMoves(Move *list, int count) {
  if (nSearchMoves > 0) {
    int kept = 0;
    for (int k = 0; k < count; k++)
      if (FindMove(SearchMoves, nSearchMoves, list[k]) >= 0) list[kept++] = list[k];
    count = kept;
  }
  if (nTablebaseRootMoves > 0) {
    int kept = 0;
    for (int k = 0; k < count; k++)
      if (FindMove(TablebaseRootMoves, nTablebaseRootMoves, list[k]) >= 0) kept++;
    // Moves the interface named that the tables would not keep are searched as they are.
    if (kept > 0) {
      kept = 0;
      for (int k = 0; k < count; k++)
        if (FindMove(TablebaseRootMoves, nTablebaseRootMoves, list[k]) >= 0) list[kept++] = list[k];
      count = kept;
    }
  }
  return count;
}

int TablebaseRootMoveScore(int searched) {
  if (nTablebaseRootScore > 0 && searched >= SCORE_MATE_BOUND) return searched;
  if (nTablebaseRootScore < 0 && searched <= -SCORE_MATE_BOUND) return searched;
  return nTablebaseRootScore;
}

int SyzygyScore(int result, int ply) {
  switch (result) {
    case SYZYGY_WIN: return SCORE_TB_WIN - ply;
    case SYZYGY_LOSS: return ply - SCORE_TB_WIN;
    case SYZYGY_CURSED_WIN: return nSyzygy50MoveRule ? 0 : SCORE_TB_WIN - ply;
    case SYZYGY_BLESSED_LOSS: return nSyzygy50MoveRule ? 0 : ply - SCORE_TB_WIN;
    default: return 0;
  }
}

// One iteration of the iterative deepening: copies the game into the search's
// records, searches the root inside an aspiration window and decides which
// score, best move and principal variation the think cycle receives.
#include <algorithm>
#include <cstring>

#include "memory/hash.h"
#include "search/search.h"
#include "search/strength.h"
#include "tablebase/syzygy.h"
#include "tablebase/tablebase.h"

RootSearchFn RootSearch = Search;

namespace {

constexpr int ASPIRATION_HALF = 40;    // first window: previous score +- 40
constexpr int ASPIRATION_WIDEN = 110;  // the failing side moves out by this much

void CopyPv(PvRecord &to, const PvRecord &from) {
  int n = from.count;
  if (n < 0) n = 0;
  if (n > SEARCH_MAX_PLY) n = SEARCH_MAX_PLY;
  to.count = n;
  for (int k = 0; k < n; k++) to.moves[k] = from.moves[k];
  to.endsAtTableHit = from.endsAtTableHit;
}

}  // namespace

int CopyGameTail(Move *into) {
  int count = nGameMove < SEARCH_GAME_TAIL ? nGameMove : SEARCH_GAME_TAIL;
  if (count < 0) count = 0;
  if (count > 0) std::memcpy(into, &GameHistory[nGameMove - count], count * sizeof(Move));
  return count;
}

int SearchIteration(SearchState &s) {
  const int depth = s.nIterDepth;
  s.nRootScore = SCORE_NONE;
  s.nExtensions = 0;
  s.nPly = 0;
  s.nRootFailLow = 0;
  s.nFailHighPending = 0;

  if (s.root) {
    s.position = s.root->position;
    s.setupSignature = s.root->setupSignature;
    std::memcpy(s.history, s.root->tail, s.root->tailCount * sizeof(Move));
    s.nHistoryCount = s.root->tailCount;
  } else {
    s.position = GamePosition;
    s.setupSignature = SetupSignature;
    s.nHistoryCount = CopyGameTail(s.history);
  }
  s.currentPv.count = 0;

  s.nSelDepth = 0;
  s.nPvLines = 0;
  s.nPvIndex = 0;

  if (depth <= 1) {
    s.nPrevScore = SCORE_NONE;
    s.savedPv.count = 0;
    s.nLines = 0;
    ClearKillers(s);
  }
  if (s.nMultiPv > 1) {
    const int lines = std::min(s.nMultiPv, CountRootMoves(s));
    if (lines > 1) return SearchRootLines(s, lines);
  }
  const int result = SearchRootWindow(s, depth, s.nPrevScore, s.savedPv);
  if (nEngineCommand == COMMAND_ABORT) return 0;
  return AcceptRootResult(s, result);
}

int SearchRootWindow(SearchState &s, int depth, int centre, PvRecord &failed) {
  if (depth <= 1 || (s.position.nPieces <= 5 && nEgtbAvailable) || nTablebaseRootMoves > 0)
    return RootSearch(s, depth, -SCORE_INFINITE, SCORE_INFINITE, s.currentPv, 0);
  // Without an accepted score there is nothing to centre a window on.
  const bool haveCentre = centre != SCORE_NONE;
  int alpha = haveCentre ? centre - ASPIRATION_HALF : -SCORE_INFINITE;
  int beta = haveCentre ? centre + ASPIRATION_HALF : SCORE_INFINITE;
  int result;
  for (int attempt = 1;; attempt++) {
    if (attempt >= 3) {
      alpha = -SCORE_INFINITE;
      beta = SCORE_INFINITE;
    } else if (alpha < -SCORE_INFINITE) {
      alpha = -SCORE_INFINITE;
    } else if (beta > SCORE_INFINITE) {
      beta = SCORE_INFINITE;
    }
    result = RootSearch(s, depth, alpha, beta, s.currentPv, 0);
    if (nEngineCommand == COMMAND_ABORT) return 0;
    if (StopRequested()) break;
    if (alpha < result && result < beta) break;
    CopyPv(failed, s.currentPv);
    s.currentPv.count = 0;
    // A failure of the full window cannot be cured by widening: stop
    // trying and let the acceptance fall back on the saved line.
    if (alpha <= -SCORE_INFINITE && beta >= SCORE_INFINITE) break;
    if (result > alpha) beta += ASPIRATION_WIDEN;
    else alpha -= ASPIRATION_WIDEN;
  }
  return result;
}

int AcceptRootResult(SearchState &s, int result) {
  if (s.currentPv.count >= 1 && result != SCORE_INFINITE && result != -SCORE_INFINITE) {
    s.nPrevScore = result;
    s.bestMove = s.currentPv.moves[0];
    CopyPv(s.savedPv, s.currentPv);
    return result;
  }
  if (s.savedPv.count > 0) s.bestMove = s.savedPv.moves[0];
  else std::memset(&s.bestMove, 0, sizeof(s.bestMove));
  CopyPv(s.currentPv, s.savedPv);
  return s.nPrevScore;
}

void ResetThinkState(SearchState &s) {
  s.nNodes = 0;
  s.nIterDepth = 1;
  s.nRootScore = SCORE_NONE;
  s.nPrevScore = SCORE_NONE;
  // Nothing from an earlier think may pass for this think's line.
  s.currentPv.count = 0;
  s.savedPv.count = 0;
  s.nTbHits = 0;
  s.nLines = 0;
}

void PrepareFixedDepthSearch(SearchState &s) {
  ClearGameHistory();
  SetupSignature = 0;
  ClearHashTables(1);
  ClearHistory(s);
  ClearKillers(s);
  // The result must not depend on which tablebase files are installed.
  nEgtbAvailable = 0;
  nSyzygyPieces = 0;
  nTablebaseRootMoves = 0;
  nEvalNoise = 0;  // at full strength, whatever level the last think played at
  s.report = &QuietReport();
  s.nMultiPv = 1;
  nPollMask = POLL_MASK_NEVER;
  nLevelPollMask = POLL_MASK_NEVER;
  nEngineMode = ENGINE_THINKING;
  nEngineCommand = COMMAND_NONE;
}

int SearchToDepth(SearchState &s, int depth) {
  ResetThinkState(s);
  int score = 0;
  for (s.nIterDepth = 1; s.nIterDepth <= depth; s.nIterDepth++) {
    score = SearchIteration(s);
    if (s.currentPv.count == 0 && s.savedPv.count == 0) break;   // no legal move
  }
  return score;
}

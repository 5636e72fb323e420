// One iteration of the iterative deepening: copies the game into the search's
// records, searches the root inside an aspiration window and decides which
// score, best move and principal variation the think cycle receives.
#include <cstring>

#include "memory/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "shell/shell.h"
#include "tablebase/tablebase.h"

Position SearchPosition;
Move SearchHistory[MAX_GAME_MOVES + SEARCH_MAX_PLY + 2];
int nSearchHistoryCount;
uint64_t nNodes;
int nPly, nExtensions, nQuiescencePly;
int nRootScore = SCORE_NONE, nPrevScore = SCORE_NONE, nRootFailLow, nFailHighPending;
Move BestMove;
PvRecord CurrentPv, SavedPv;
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
}

}  // namespace

int SearchIteration() {
  const int depth = nIterDepth;
  // The totals follow the searched position; when the search returns they are
  // the game's again, whatever a command read at a poll did to the game.
  struct GameTotalsOnReturn {
    ~GameTotalsOnReturn() { SetTotals(GamePosition); }
  } gameTotalsOnReturn;

  nRootScore = SCORE_NONE;
  nExtensions = 0;
  nPly = 0;
  nRootFailLow = 0;
  nFailHighPending = 0;

  SearchPosition = GamePosition;
  std::memcpy(SearchHistory, GameHistory, sizeof(GameHistory));
  nSearchHistoryCount = nGameMove;
  if (nSearchHistoryCount < 0) nSearchHistoryCount = 0;
  if (nSearchHistoryCount > MAX_GAME_MOVES) nSearchHistoryCount = MAX_GAME_MOVES;
  CurrentPv.count = 0;

  int result;
  if (depth <= 1) {
    nPrevScore = SCORE_NONE;
    SavedPv.count = 0;
    ClearKillers();
    result = RootSearch(depth, -SCORE_INFINITE, SCORE_INFINITE, CurrentPv, 0);
  } else if (pieces <= 5 && nEgtbAvailable) {
    result = RootSearch(depth, -SCORE_INFINITE, SCORE_INFINITE, CurrentPv, 0);
  } else {
    // Without an accepted score there is nothing to centre a window on.
    const bool haveCentre = nPrevScore != SCORE_NONE;
    int alpha = haveCentre ? nPrevScore - ASPIRATION_HALF : -SCORE_INFINITE;
    int beta = haveCentre ? nPrevScore + ASPIRATION_HALF : SCORE_INFINITE;
    for (int attempt = 1;; attempt++) {
      if (attempt >= 3) {
        alpha = -SCORE_INFINITE;
        beta = SCORE_INFINITE;
      } else if (alpha < -SCORE_INFINITE) {
        alpha = -SCORE_INFINITE;
      } else if (beta > SCORE_INFINITE) {
        beta = SCORE_INFINITE;
      }
      result = RootSearch(depth, alpha, beta, CurrentPv, 0);
      if (nEngineCommand == COMMAND_ABORT) return 0;
      if (nEngineCommand == COMMAND_MOVE_NOW) break;
      if (alpha < result && result < beta) break;
      CopyPv(SavedPv, CurrentPv);
      CurrentPv.count = 0;
      // A failure of the full window cannot be cured by widening: stop
      // trying and let the acceptance fall back on the saved line.
      if (alpha <= -SCORE_INFINITE && beta >= SCORE_INFINITE) break;
      if (result > alpha) beta += ASPIRATION_WIDEN;
      else alpha -= ASPIRATION_WIDEN;
    }
  }

  if (nEngineCommand == COMMAND_ABORT) return 0;
  if (CurrentPv.count >= 1 && result != SCORE_INFINITE && result != -SCORE_INFINITE) {
    nPrevScore = result;
    BestMove = CurrentPv.moves[0];
    CopyPv(SavedPv, CurrentPv);
    return result;
  }
  if (SavedPv.count > 0) BestMove = SavedPv.moves[0];
  else std::memset(&BestMove, 0, sizeof(BestMove));
  CopyPv(CurrentPv, SavedPv);
  return nPrevScore;
}

void ResetThinkState() {
  nNodes = 0;
  nPonderTime = 0;
  nIterDepth = 1;
  nThinkStart = TickCount();
  nRootScore = SCORE_NONE;
  nPrevScore = SCORE_NONE;
  // Nothing from an earlier think may pass for this think's line.
  CurrentPv.count = 0;
  SavedPv.count = 0;
}

void PrepareFixedDepthSearch(int depth) {
  std::memset(GameHistory, 0, sizeof(GameHistory));
  nGameMove = 0;
  SetupSignature = 0;
  ClearHashTables(1);
  ClearHistory();
  ClearKillers();
  // The result must not depend on which tablebase files are installed.
  nEgtbAvailable = 0;
  nPost = 0;
  nDepthLimited = 1;
  nDepthLimit = depth;
  nFixedTime = 0;
  nPollMask = POLL_MASK_NEVER;
  nEngineMode = ENGINE_THINKING;
  nEngineCommand = COMMAND_NONE;
}

int SearchToDepth(int depth) {
  ResetThinkState();
  int score = 0;
  for (nIterDepth = 1; nIterDepth <= depth; nIterDepth++) {
    score = SearchIteration();
    if (CurrentPv.count == 0 && SavedPv.count == 0) break;   // no legal move
  }
  return score;
}

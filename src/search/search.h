// The search: iteration with aspiration window, principal alpha-beta search,
// quiescence with static exchange, move ordering, time control, report lines.
#pragma once

#include <cassert>
#include <cstdint>
#include "board/board.h"
#include "board/score.h"

constexpr int SEARCH_MAX_PLY = 128;

// A principal variation: count and up to 128 moves in playing order.
struct PvRecord {
  int32_t count;
  Move moves[SEARCH_MAX_PLY];
};

// Killer slot: a move record and its cut-off score; empty slots hold score -SCORE_INFINITE.
struct KillerSlot {
  Move move;
  int32_t score;
};

// ---- Search state ----
extern Position SearchPosition;                  // the search's copy of GamePosition
extern Move SearchHistory[MAX_GAME_MOVES + SEARCH_MAX_PLY + 2]; // game history + path
extern int nSearchHistoryCount;                  // records in SearchHistory
extern uint64_t nNodes;                          // nodes searched in this think
// Plies from the root, check/single-reply extensions on the path, plies below the horizon.
extern int nPly, nExtensions, nQuiescencePly;
// Best root score of this iteration and the last accepted one (SCORE_NONE when none); a
// root move failed low this iteration; a root fail high below 300 is not yet resolved.
extern int nRootScore, nPrevScore, nRootFailLow, nFailHighPending;
extern Move BestMove;                            // move the think cycle plays
extern PvRecord CurrentPv, SavedPv;              // this iteration's line; the last accepted line
extern KillerSlot KillerMoves[SEARCH_MAX_PLY + 2][2];  // two quiet cut-off moves per ply
extern int HistoryTable[64][64];                 // quiet-move history by from and to square
extern Move SearchMoves[MAX_MOVES];              // the only root moves searched, when given
extern int nSearchMoves;                         // entries in SearchMoves; 0: every legal move

// Debug check at the entry of every search node: a proper window inside the full
// one, and the ply and history inside their arrays. Compiled out of release builds.
inline void AssertNodeEntry(int alpha, int beta) {
  assert(alpha < beta);
  assert(alpha >= -SCORE_INFINITE && beta <= SCORE_INFINITE);
  assert(nPly >= 0 && nPly <= SEARCH_MAX_PLY);
  assert(nSearchHistoryCount >= 0 && nSearchHistoryCount <= MAX_GAME_MOVES + SEARCH_MAX_PLY);
  (void)alpha, (void)beta;
}

// ---- Operations ----
int SearchIteration();                           // one iteration at depth nIterDepth
// Fresh per-think state: no nodes, scores or lines, iteration 1, think starting now.
void ResetThinkState();
// Clean engine state for a fixed-depth search of GamePosition (bench, tests): empty
// history, cleared tables, no output, tablebases or polling, depth limit `depth`.
void PrepareFixedDepthSearch(int depth);
// Iterative deepening of GamePosition from depth 1 to depth, after ResetThinkState;
// stops early when there is no legal move. Returns the last iteration's score.
int SearchToDepth(int depth);
// The root search SearchIteration calls (Search; tests put a scripted stand-in here).
typedef int (*RootSearchFn)(int depth, int alpha, int beta, PvRecord &pv, int afterNull);
extern RootSearchFn RootSearch;
// Fail-hard score of SearchPosition at nPly within [alpha, beta]; pv gets its line.
int Search(int depth, int alpha, int beta, PvRecord &pv, int afterNull);
// Captures and queen promotions (every move in check) below the horizon; fail-hard.
int Quiesce(int alpha, int beta, PvRecord &pv);
// What side wins (0 or more) by capturing first on sq, where a piece of type stands.
int ExchangeGain(int sq, int type, int side);
bool HasPieces(const Position &pos);             // the side to move has a piece besides king and pawns
void ClearKillers();                             // every killer slot empty
void ClearHistory();                             // every history counter 0
// Adds history values, then lifts moves matching the ply's killer squares to the killer band.
void AddOrderingScores(Move *list, int count, int ply);
// Moves the highest-scored of list[i..count-1] to i; the earlier of equal scores wins.
inline void SelectMove(Move *list, int count, int i) {
  int best = i, bestScore = list[i].nScore;
  for (int j = i + 1; j < count; j++) {
    const int score = list[j].nScore;
    if (score > bestScore) {
      bestScore = score;
      best = j;
    }
  }
  if (best != i) { Move t = list[i]; list[i] = list[best]; list[best] = t; }
}
void UpdateKillers(const Move &move, int score, int ply); // quiet beta cut-off at ply
void UpdateHistory(const Move &move, int depth);         // quiet move became best; halves on overflow
// pv = move followed by child (cut so it never exceeds SEARCH_MAX_PLY moves).
inline void SetPv(PvRecord &pv, const Move &move, const PvRecord &child) {
  int n = child.count;
  if (n > SEARCH_MAX_PLY - 1) n = SEARCH_MAX_PLY - 1;
  if (n < 0) n = 0;
  pv.moves[0] = move;
  for (int k = 0; k < n; k++) pv.moves[k + 1] = child.moves[k];
  pv.count = n + 1;
}
bool CheckTime();                                // true: the search may go on
void SearchPoll();                               // read/interpret a waiting line, ask CheckTime
void PrintThinking(int score, int side, const char *marker, int final);
// Fixed-depth search over a fixed set of positions with fresh tables; prints nodes and speed.
int RunBench(int depth);
constexpr int BENCH_DEFAULT_DEPTH = 9;           // depth of a plain `tolvane bench`

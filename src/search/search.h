// The search: iteration with aspiration window (one root line or several),
// principal alpha-beta search, quiescence with static exchange and move
// ordering. It works on one record (SearchState) and tells its front end what
// it finds through an interface (SearchReport); the front end formats the
// lines, reads input at the poll points and decides on the clock. It includes
// nothing of a front end.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>
#include <vector>
#include "board/board.h"
#include "platform/score.h"

constexpr int SEARCH_MAX_PLY = 128;
// Game records a search copies: the last ones only. A node draws by the
// fifty-move rule once its counter reaches 100, so a repetition further back
// than that can change no score, and the copy costs the same in a game of any length.
constexpr int SEARCH_GAME_TAIL = 128;

// A principal variation: count and up to 128 moves in playing order; whether
// it ends where a transposition-table cut-off ended the search's line.
struct PvRecord {
  int32_t count;
  int32_t endsAtTableHit;
  Move moves[SEARCH_MAX_PLY];
};

// One of the root lines of an iteration that searches several: its score
// for the side to move and its moves.
struct RootLine {
  int score;
  PvRecord pv;
};

// Killer slot: a move record and its cut-off score; empty slots hold score -SCORE_INFINITE.
struct KillerSlot {
  Move move;
  int32_t score;
};

// ---- Control: set by the front end, read by the running search ----
enum EngineMode { ENGINE_IDLE = 0, ENGINE_THINKING = 1, ENGINE_PONDERING = 2, ENGINE_ANALYZING = 3 };
enum EngineCommand { COMMAND_NONE = 0, COMMAND_MOVE_NOW = 1, COMMAND_ABORT = 2, COMMAND_PONDER = 3 };
// EngineMode; EngineCommand for the search or main loop. Written by the main
// thread, read by every search thread: atomics, plain loads and stores on x86-64.
extern std::atomic<int> nEngineMode, nEngineCommand;
// Set while the helper threads are told to stop (search/threads.h): the think is over.
extern std::atomic<bool> bStopHelpers;
// The running search has been told to stop: move now, abort without a move, or
// (a helper thread) the think is over.
inline bool StopRequested() {
  const int command = nEngineCommand.load(std::memory_order_relaxed);
  return command == COMMAND_MOVE_NOW || command == COMMAND_ABORT || bStopHelpers.load(std::memory_order_relaxed);
}
extern std::atomic<uint32_t> nPollMask;   // the protocol's: polls often enough for its clock and commands
// A strength level's own, set for each think (all ones at full strength), so that a
// time command while a level ponders cannot make it overshoot its node cap.
extern std::atomic<uint32_t> nLevelPollMask;
// Polls come when both masks' bits are clear in the node count: at least as often as either asks.
inline bool PollDue(uint64_t nodes) {
  return (nodes & nPollMask.load(std::memory_order_relaxed) & nLevelPollMask.load(std::memory_order_relaxed)) == 0;
}
constexpr uint32_t POLL_MASK_NEVER = 0xffffffffu;  // polls only after 2^32 nodes: not within a fixed search

struct SearchState;

// Where a helper thread's iterations start: the game's position, its last
// records and its set-up signature as they stood when the think began. The
// main thread's search reads the game itself, which a command at a poll may
// change; a helper must not.
struct RootSnapshot {
  Position position;
  uint64_t setupSignature;
  int tailCount;
  Move tail[SEARCH_GAME_TAIL];
};

// What a search hands its front end, which formats it for its protocol
// (xboard thinking lines, UCI info lines), and the poll points, where the
// front end reads waiting input and checks the clock; a command it carries
// out there may stop the search through nEngineCommand. One search reports
// to one front end: the record names it.
class SearchReport {
 public:
  // A new best line at the root of the running iteration: s.currentPv, with
  // score for the side to move; marker "!" a fail high, "?" a fail low, "" exact.
  // An iteration of several lines reports each once it has them all, best
  // first, s.nPvIndex its rank (0 the best) and marker "".
  virtual void NewBestLine(const SearchState &s, int score, const char *marker) = 0;
  // The think is over and move (legal in GamePosition) is the one played,
  // score its last known score; s holds the search that chose it.
  virtual void FinalMove(const SearchState &s, const Move &move, int score) = 0;
  // Every nPollMask + 1 nodes.
  virtual void Poll(const SearchState &s) = 0;
  // The root starts on move, the number-th it searches in this line.
  virtual void RootMove(const SearchState &s, const Move &move, int number) = 0;
  // Several lines go out worst first, so that the best is the last one received
  // (for interfaces that keep only the last line of a depth); else best first.
  virtual bool BestLineLast() const { return false; }

 protected:
  ~SearchReport() = default;
};

// The report of a search nobody watches (the benchmark, tests): says nothing,
// never stops the search.
SearchReport &QuietReport();

// One search's working state: the copy of the game it searches, the path
// down to the current node, its counters and scores, its lines and its
// move-ordering tables. Every search function takes it as its first
// argument and no global holds any of it, so two searches never share one.
// The think cycle keeps its record from one think to the next: the history
// table carries over within a game, everything else starts afresh.
struct SearchState {
  uint64_t nNodes = 0;                   // nodes searched in this think
  int nIterDepth = 1;                    // depth of the running iteration
  // Plies from the root, check/single-reply extensions on the path, plies below the horizon.
  int nPly = 0, nExtensions = 0, nQuiescencePly = 0;
  // Best root score of this iteration and the last accepted one (SCORE_NONE when none); a
  // root move failed low this iteration; a root fail high below 300 is not yet resolved.
  int nRootScore = SCORE_NONE, nPrevScore = SCORE_NONE, nRootFailLow = 0, nFailHighPending = 0;
  int nHistoryCount = 0;                 // records in history
  Position position{};                   // the search's copy of GamePosition
  uint64_t setupSignature = 0;           // SetupSignature of the searched game
  const RootSnapshot *root = nullptr;    // a helper's root; null: the game itself
  Move history[SEARCH_GAME_TAIL + SEARCH_MAX_PLY + 2]{};  // end of the game + path
  Move bestMove{};                       // move the think cycle plays
  PvRecord currentPv{}, savedPv{};       // this iteration's line; the last accepted line
  KillerSlot killers[SEARCH_MAX_PLY + 2][2]{};  // two quiet cut-off moves per ply
  int historyTable[64][64]{};            // quiet-move history by from and to square
  SearchReport *report = &QuietReport(); // where the lines and the poll points go
  int nSelDepth = 0;                     // deepest ply reached in this iteration, quiescence included
  uint64_t nTbHits = 0;                  // tablebase probes that gave a score in this think
  // Several root lines (MultiPV): the lines wanted, set by the think cycle (1:
  // one line, the plain search); the lines this iteration searches (0: one,
  // reported as it improves); the line being searched or reported (0 the best;
  // a later one leaves out the first moves of the lines before it, and its
  // scores steer no time rule).
  int nMultiPv = 1, nPvLines = 0, nPvIndex = 0;
  int nLines = 0;                        // lines the last iteration of several found, best first
  std::vector<RootLine> lines;           // their scores and moves (grown once, kept for the next think)
  // The lines of the iteration before, kept while this one replaces them: a
  // stop in the middle of an iteration reports them for the lines it has not reached.
  std::vector<RootLine> previousLines;
  int nPreviousLines = 0;
};

// The only root moves searched, when the interface names them: input to every
// search, set before it starts and read-only while it runs.
extern Move SearchMoves[MAX_MOVES];
extern int nSearchMoves;                 // entries in SearchMoves; 0: every legal move
// The root moves the Syzygy tables keep when they know the root (the ones
// with the best result: the quickest win, the longest defence, every draw)
// and the score each shows; set by RankTablebaseRoot before the think starts
// and read-only while it runs.
extern Move TablebaseRootMoves[MAX_MOVES];
extern int nTablebaseRootMoves;          // 0: the tables do not decide the root
extern int nTablebaseRootScore;          // the kept moves' score for the side to move

// A helper thread (s.root set) also comes to its poll point every
// HELPER_POLL_MASK + 1 nodes, so that it soon sees when to leave the cores to
// the main thread (search/threads.h).
constexpr uint64_t HELPER_POLL_MASK = 0x3ff;
inline bool PollDueFor(const SearchState &s) {
  return PollDue(s.nNodes) || (s.root != nullptr && (s.nNodes & HELPER_POLL_MASK) == 0);
}

// Debug check at the entry of every search node: a proper window inside the full
// one, and the ply and history inside their arrays. Compiled out of release builds.
inline void AssertNodeEntry(const SearchState &s, int alpha, int beta) {
  assert(alpha < beta);
  assert(alpha >= -SCORE_INFINITE && beta <= SCORE_INFINITE);
  assert(s.nPly >= 0 && s.nPly <= SEARCH_MAX_PLY);
  assert(s.nHistoryCount >= 0 && s.nHistoryCount <= SEARCH_GAME_TAIL + SEARCH_MAX_PLY);
  (void)s, (void)alpha, (void)beta;
}

// ---- Operations ----
// Ranks GamePosition's moves by the Syzygy tables (distance to the next capture
// or pawn move, the fifty-move rule counted) into TablebaseRootMoves when they
// know the root, and counts the probes in s's tablebase hits; else empties it.
void RankTablebaseRoot(SearchState &s);
// Keeps only the root moves a search may play (those of SearchMoves, and of
// those the ones the tables keep when any is left); returns how many are left.
int KeepRootMoves(Move *list, int count);
// The score a root move shows when the tables decide the root: its search's own
// when that found a mate on the tables' side, else the tables'.
int TablebaseRootMoveScore(int searched);
// The score of a Syzygy result ply plies from the root, for the side to move.
int SyzygyScore(int result, int ply);
int SearchIteration(SearchState &s);             // one iteration at depth s.nIterDepth
// The last SEARCH_GAME_TAIL records of the game into into, where a search's history
// starts; returns how many.
int CopyGameTail(Move *into);
// The root searched at depth into s.currentPv: the full window at depth 1 and when
// the tablebases decide, else a window around centre (SCORE_NONE: the full one)
// widened on the failing side; the line of a failed try is kept in failed.
int SearchRootWindow(SearchState &s, int depth, int centre, PvRecord &failed);
// Takes result, the best line's root search, as the iteration's: its score, move and line
// when it has a line and a score, else the last accepted ones. Returns the score kept.
int AcceptRootResult(SearchState &s, int result);
// Root moves of s.position a search may play: the legal ones, or those of SearchMoves.
int CountRootMoves(SearchState &s);
// One iteration of lines root lines (2 or more), each searched without the first
// moves of the lines before it, then ordered by score; the best is the iteration's.
int SearchRootLines(SearchState &s, int lines);
// Fresh per-think state: no nodes, scores or lines, iteration 1.
void ResetThinkState(SearchState &s);
// Clean engine state for a fixed-depth search of GamePosition (bench, tests): empty
// game history, cleared tables, the quiet report, no tablebases or polling.
void PrepareFixedDepthSearch(SearchState &s);
// Iterative deepening of GamePosition from depth 1 to depth, after ResetThinkState;
// stops early when there is no legal move. Returns the last iteration's score.
int SearchToDepth(SearchState &s, int depth);
// The root search SearchIteration calls (Search; tests put a scripted stand-in here).
typedef int (*RootSearchFn)(SearchState &s, int depth, int alpha, int beta, PvRecord &pv, int afterNull);
extern RootSearchFn RootSearch;
// Fail-hard score of s.position at s.nPly within [alpha, beta]; pv gets its line.
int Search(SearchState &s, int depth, int alpha, int beta, PvRecord &pv, int afterNull);
// Captures and queen promotions (every move in check) below the horizon; fail-hard.
int Quiesce(SearchState &s, int alpha, int beta, PvRecord &pv);
// What side wins (0 or more) by capturing first on sq of pos, where a piece of type
// stands; pos is the same on return.
int ExchangeGain(Position &pos, int sq, int type, int side);
bool HasPieces(const Position &pos);             // the side to move has a piece besides king and pawns
void ClearKillers(SearchState &s);               // every killer slot empty
void ClearHistory(SearchState &s);               // every history counter 0
// Adds history values, then lifts moves matching the ply's killer squares to the killer band.
void AddOrderingScores(const SearchState &s, Move *list, int count, int ply);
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
void UpdateKillers(SearchState &s, const Move &move, int score, int ply); // quiet beta cut-off at ply
void UpdateHistory(SearchState &s, const Move &move, int depth);         // quiet move became best; halves on overflow
// pv = move followed by child (cut so it never exceeds SEARCH_MAX_PLY moves).
inline void SetPv(PvRecord &pv, const Move &move, const PvRecord &child) {
  int n = child.count;
  if (n > SEARCH_MAX_PLY - 1) n = SEARCH_MAX_PLY - 1;
  if (n < 0) n = 0;
  pv.moves[0] = move;
  for (int k = 0; k < n; k++) pv.moves[k + 1] = child.moves[k];
  pv.count = n + 1;
  pv.endsAtTableHit = child.endsAtTableHit && n == child.count;
}
// The line a report shows for line, a line of s at its root: line itself,
// continued where it ends at a table cut-off by the table's moves, each legal
// where it stands, none into a position the game or the line had before, at
// most the iteration's depth of them and at most SEARCH_MAX_PLY moves in all.
// Reads the table only: the search and its move are unchanged.
void ReportedLine(const SearchState &s, const PvRecord &line, PvRecord &out);
// Fixed-depth search over a fixed set of positions with fresh tables; prints nodes and speed.
int RunBench(int depth);
constexpr int BENCH_DEFAULT_DEPTH = 9;           // depth of a plain `tolvane bench`

// The principal alpha-beta search of one node: fail-hard, with null-window
// search of later moves, transposition table, draws, tablebase probes,
// razoring and futility at low depth, null move, internal iterative
// deepening, late-move reductions and check / single-reply extensions.
#include <algorithm>

#include "eval/eval.h"
#include "memory/hash.h"
#include "search/search.h"
#include "search/strength.h"
#include "platform/config.h"
#include "tablebase/syzygy.h"
#include "tablebase/tablebase.h"

namespace {

// Margins by remaining depth 1..3 (index 0 unused).
const int RazorMargin[4] = {0, 150, 275, 325};
const int FutilityMargin[4] = {0, 75, 150, 275};

constexpr int MAX_EXTENSIONS = 10;
constexpr int IID_MIN_DEPTH = 6;
constexpr int HASH_MOVE_BONUS = 0x500000;
constexpr int IID_MOVE_BONUS = 0x800000;
constexpr int QUIET_BAND = 0x100000;   // below: no hash, killer or IID bonus
constexpr uint16_t NO_REDUCE_FLAGS = MF_CASTLE_Q | MF_CASTLE_K | MF_PROMOTION | MF_CHECK | MF_CAPTURE;

// A draw is worth 0, moved into the window.
inline int DrawScore(int alpha, int beta) {
  if (alpha > 0) return alpha;
  if (beta < 0) return beta;
  return 0;
}

// The node's position occurred before with the same side to move. Positions
// before the last capture or pawn move cannot recur, so the fifty counter
// bounds the scan: the record at nHistoryCount - 1 - fifty is the one
// that reset the counter.
bool RepeatsEarlierPosition(const SearchState &s, uint64_t sig, int fifty) {
  int oldest = s.nHistoryCount - 1 - fifty;
  if (oldest < 0) oldest = 0;
  for (int k = s.nHistoryCount - 3; k >= oldest; k -= 2)
    if (s.history[k].sigAfter == sig) return true;
  return false;
}

bool IsPassedPawnOn(const Position &pos, int sq) {
  const int code = pos.nBoard[sq];
  if (code == 0 || TypeOf(code) != PAWN) return false;
  return IsPassedPawn(pos, sq, ColourIndex(code)) != 0;
}

// Starts loading the slots a child node reads first: its transposition-table
// entry and its evaluation (the child may be a quiescence node).
inline void PrefetchChild(uint64_t sig) {
  PrefetchHash(sig);
  PrefetchEval(sig);
}

// Leaves out the root moves that begin the lines found before line
// s.nPvIndex of this iteration; returns how many are left.
int DropFoundLines(const SearchState &s, Move *list, int count) {
  int kept = 0;
  for (int k = 0; k < count; k++) {
    bool found = false;
    for (int j = 0; j < s.nPvIndex && !found; j++) found = IdenticalMove(s.lines[(size_t)j].pv.moves[0], list[k]);
    if (!found) list[kept++] = list[k];
  }
  return kept;
}

// Index of the move in list identical to m (a move of this same node), or -1.
int IndexOfMove(const Move *list, int count, const Move &m) {
  for (int k = 0; k < count; k++)
    if (IdenticalMove(list[k], m)) return k;
  return -1;
}

void RootReport(SearchState &s, int score, int alpha, int beta) {
  // A later line's failures are no reason to think longer, and several
  // lines go out together once the iteration has them.
  if (s.nPvIndex > 0) return;
  s.nFailHighPending = 0;
  const char *marker = "";
  if (score <= alpha) {
    marker = "?";
    s.nRootFailLow = 1;
  } else if (score >= beta) {
    marker = "!";
    if (score < 300) s.nFailHighPending = 1;
  }
  if (s.nPvLines == 0) s.report->NewBestLine(s, score, marker);
}

// Says nothing and lets the search run to its own end.
class Quiet final : public SearchReport {
 public:
  void NewBestLine(const SearchState &, int, const char *) override {}
  void FinalMove(const SearchState &, const Move &, int) override {}
  void Poll(const SearchState &) override {}
  void RootMove(const SearchState &, const Move &, int) override {}
};

}  // namespace

std::atomic<int> nEngineMode{ENGINE_IDLE};
std::atomic<int> nEngineCommand{COMMAND_NONE};
std::atomic<uint32_t> nPollMask{0x1fff};
std::atomic<uint32_t> nLevelPollMask{POLL_MASK_NEVER};
std::atomic<bool> bStopHelpers{false};
Move SearchMoves[MAX_MOVES];
int nSearchMoves = 0;

SearchReport &QuietReport() {
  static Quiet quiet;
  return quiet;
}

bool HasPieces(const Position &pos) {
  const int c = pos.nSideToMove;
  return (pos.bbPieces[PieceIndex(QUEEN, c)] | pos.bbPieces[PieceIndex(ROOK, c)] |
          pos.bbPieces[PieceIndex(BISHOP, c)] | pos.bbPieces[PieceIndex(KNIGHT, c)]) != 0;
}

int Search(SearchState &s, int depth, int alpha, int beta, PvRecord &pv, int afterNull) {
  Position &pos = s.position;
  PvRecord child;
  Move list[MAX_MOVES];

  AssertNodeEntry(s, alpha, beta);
  s.nNodes++;
  if (s.nPly > s.nSelDepth) s.nSelDepth = s.nPly;
  child.count = 0;
  // The caller's record starts empty, so a node that ends without a best
  // move never hands back a line left over from an earlier sibling.
  pv.count = 0;
  pv.endsAtTableHit = 0;

  if (PollDueFor(s)) s.report->Poll(s);
  if (StopRequested()) return 0;

  const uint64_t sig = pos.sigPosition;

  if (s.nPly > 0) {
    if (RepeatsEarlierPosition(s, sig, pos.nFifty)) return DrawScore(alpha, beta);
    if (sig == s.setupSignature) return DrawScore(alpha, beta);
    // The fifty-move rule does not rescue a side that is mated.
    if (pos.nFifty >= 100 && GenerateMoves(pos, list, 0) > 0) return DrawScore(alpha, beta);
  }

  HashEntry entry;
  int hashScore = 0;
  const int probe = ProbeHash(sig, depth, s.nPly, alpha, beta, nEngineMode == ENGINE_PONDERING, &hashScore, &entry);
  if (probe == HASH_CUTOFF) {
    pv.endsAtTableHit = 1;
    return hashScore;
  }
  const bool hasEntry = probe == HASH_NO_CUTOFF;
  // The entry's move is only a suggestion: it is searched only if it matches a
  // generated legal move (IndexOfMove below).
  Move hashMove{};
  hashMove.nFrom = hasEntry ? entry.from : HASH_NO_MOVE;
  hashMove.nTo = hasEntry ? entry.to : 0;
  hashMove.nFlags = hasEntry ? entry.moveFlags : 0;
  // The hash move is searched first: its child's slots load meanwhile.
  if (depth > 0 && hashMove.nFrom < 64 && hashMove.nTo < 64) PrefetchChild(SignatureAfter(pos, hashMove));

  if (s.nPly > 0 && pos.nPieces <= 5 && nEgtbAvailable) {
    const int soft = (s.nPly >= 3 && depth <= 2) ? 1 : 0;
    int v = ProbeTablebase(pos, soft);
    // 1 is "no answer"; -1 ("not in use") is never a real score either.
    if (v != 1 && v != -1) {
      s.nTbHits++;
      if (v > 0) v -= s.nPly;
      else if (v < 0) v += s.nPly;
      return std::clamp(v, alpha, beta);
    }
  }

  // Gaviota answers first where it knows the position (its distance to mate
  // steers towards the mate); the Syzygy tables right after a capture or pawn
  // move, where a new table takes over and the fifty-move counter starts afresh.
  if (s.nPly > 0 && nSyzygyPieces > 0 && pos.nFifty == 0 && depth >= nSyzygyProbeDepth &&
      SyzygyCovers(pos, nSyzygyProbeLimit)) {
    SyzygyResult result;
    if (ProbeSyzygyWdl(pos, &result)) {
      s.nTbHits++;
      return std::clamp(SyzygyScore(result, s.nPly), alpha, beta);
    }
  }

  if (s.nPly >= SEARCH_MAX_PLY) return SearchEvaluate(pos, alpha, beta);

  if (depth <= 0) {
    s.nQuiescencePly = 0;
    return Quiesce(s, alpha, beta, pv);
  }

  const bool isPv = beta - alpha > 1;

  const bool tryNull = !isPv && s.nPly > 0 && depth >= 2 && HasPieces(pos) && !afterNull && !pos.nInCheck;
  if (tryNull) PrefetchChild(SignatureAfterNull(pos));

  if (!isPv && !afterNull && !pos.nInCheck && depth <= 3) {
    const int e = SearchEvaluate(pos, -SCORE_INFINITE, SCORE_INFINITE);
    const int razor = RazorMargin[depth];
    if (e <= alpha - razor) {
      s.nQuiescencePly = 0;
      const int q = Quiesce(s, alpha - razor, beta - razor, pv);
      if (q <= alpha - razor) return alpha;
    }
    if (e >= beta + FutilityMargin[depth]) return beta;
  }

  if (tryNull) {
    Move &record = s.history[s.nHistoryCount++];
    MakeNullMove(record, pos);
    record.sigAfter = pos.sigPosition;
    s.nPly++;

    const int score = -Search(s, depth - 4, -beta, -beta + 1, child, 1);

    s.nPly--;
    s.nHistoryCount--;
    UnmakeNullMove(record, pos);

    // An interrupted null search proves nothing; storing its bound would
    // leave a false entry in the table for later searches.
    if (StopRequested()) return 0;
    if (score >= beta) {
      StoreHash(sig, depth, s.nPly, beta, HASH_LOWER, 0, HASH_NO_MOVE, 0);
      return beta;
    }
  }

  int count = GenerateMoves(pos, list, 0);
  if (s.nPly == 0 && (nSearchMoves > 0 || nTablebaseRootMoves > 0)) count = KeepRootMoves(list, count);
  if (count == 0) {
    const int score = pos.nInCheck ? s.nPly - SCORE_MATE : 0;
    return std::clamp(score, alpha, beta);
  }
  // A later root line leaves out moves, which makes no move a single reply.
  const int replies = count;
  if (s.nPly == 0 && s.nPvIndex > 0) count = DropFoundLines(s, list, count);

  const int hashIndex = hashMove.nFrom != HASH_NO_MOVE ? IndexOfMove(list, count, hashMove) : -1;
  if (hashIndex >= 0) list[hashIndex].nScore += HASH_MOVE_BONUS;
  if (hashIndex < 0 && !isPv && depth >= IID_MIN_DEPTH) {
    PvRecord iid;
    iid.count = 0;
    Search(s, depth - 3, alpha, beta, iid, 0);
    if (iid.count >= 1) {
      const int k = IndexOfMove(list, count, iid.moves[0]);
      if (k >= 0) list[k].nScore += IID_MOVE_BONUS;
    }
  }

  if (StopRequested()) return 0;

  AddOrderingScores(s, list, count, s.nPly);

  const int nodeInCheck = pos.nInCheck;
  const int mover = pos.nSideToMove;
  int bound = HASH_UPPER;
  int bestFrom = HASH_NO_MOVE, bestTo = 0;
  uint16_t bestFlags = 0;

  for (int i = 0; i < count; i++) {
    SelectMove(list, count, i);
    Move &move = list[i];
    if (s.nPly == 0) s.report->RootMove(s, move, s.nPvIndex + i + 1);
    // The first move often cuts. Once it has not, the node likely searches
    // every move: the table slots of all the rest are asked for at once, so
    // that their address translations and loads overlap with each other and
    // with the searches that come first.
    if (i == 1)
      for (int k = 1; k < count; k++) PrefetchChild(SignatureAfter(pos, list[k]));

    MakeMove(move, pos);
    PrefetchHash(pos.sigPosition);
    PrefetchEval(pos.sigPosition);
    move.sigAfter = pos.sigPosition;
    s.history[s.nHistoryCount++] = move;
    s.nPly++;

    int R = 0;
    if (alpha > -1000 && !(i == 0 && (hasEntry || isPv)) && depth >= 2 && s.nPly - 1 >= 1 &&
        !nodeInCheck && (move.nFlags & NO_REDUCE_FLAGS) == 0 && move.nScore < QUIET_BAND &&
        !IsPassedPawnOn(pos, move.nTo)) {
      int balance = pos.twWhite - pos.twBlack;
      if (mover == 1) balance = -balance;
      if (depth >= 5 && balance <= alpha - 1450) R = 3;
      else if (depth >= 4) R = balance <= alpha - 500 ? 2 : 1;
      else R = 1;
    }

    bool extended = false;
    if (s.nExtensions < MAX_EXTENSIONS && ((move.nFlags & MF_CHECK) || replies == 1)) {
      R--;
      s.nExtensions++;
      extended = true;
    }

    const int d = depth - R - 1;
    int score;
    if (i == 0) {
      score = -Search(s, d, -beta, -alpha, child, 0);
    } else {
      score = -Search(s, d, -alpha - 1, -alpha, child, 0);
      if (score > alpha && !StopRequested()) score = -Search(s, d, -beta, -alpha, child, 0);
    }
    if (extended) s.nExtensions--;
    if (R > 0 && score > alpha && !StopRequested()) score = -Search(s, depth - 1, -beta, -alpha, child, 0);

    UnmakeMove(move, pos);
    s.nHistoryCount--;
    s.nPly--;

    if (StopRequested()) return alpha;
    if (s.nPly == 0 && nTablebaseRootMoves > 0) score = TablebaseRootMoveScore(score);

    if (score > alpha || (s.nPly == 0 && i == 0)) {
      UpdateHistory(s, move, depth);
      SetPv(pv, move, child);
      bestFlags = move.nFlags;
      bestFrom = move.nFrom;
      bestTo = move.nTo;
      if (s.nPly == 0) RootReport(s, score, alpha, beta);
      if (score > alpha) bound = HASH_EXACT;
      if (score >= beta) {
        UpdateKillers(s, move, score, s.nPly);
        if (s.nPly > 0 || s.nPvIndex == 0)
          StoreHash(sig, depth, s.nPly, beta, HASH_LOWER, move.nFlags, move.nFrom, move.nTo);
        return beta;
      }
      alpha = score;
      if (s.nPly == 0 && s.nPvIndex == 0) s.nRootScore = score;
    }
  }

  if (StopRequested()) return alpha;
  // A later root line's score is that of the moves it kept, not the root's.
  if (s.nPly > 0 || s.nPvIndex == 0) StoreHash(sig, depth, s.nPly, alpha, bound, bestFlags, bestFrom, bestTo);
  return alpha;
}

// Quiescence search: captures and queen promotions until the position is
// quiet (every legal move when in check), with a delta margin and a static
// exchange count that skip captures which cannot pay.
#include "eval/eval.h"
#include "memory/hash.h"
#include "search/search.h"
#include "search/strength.h"

namespace {

// The cheapest attacker of sq for side (pawn, knight, bishop, rook, queen;
// lowest square first among equals). Returns its type, or -1 when none but
// perhaps the king attacks; *from receives its square.
int LeastValuableAttacker(const Position &pos, int sq, int side, int *from) {
  const Bitboard *p = pos.bbPieces;
  Bitboard b = bbPawnAttackers[side][sq] & p[PieceIndex(PAWN, side)];
  if (b) { *from = LowestSquare(b); return PAWN; }
  b = bbKnightAttacks[sq] & p[PieceIndex(KNIGHT, side)];
  if (b) { *from = LowestSquare(b); return KNIGHT; }
  const Bitboard diagonal = BishopAttacks(sq, pos.bbAll);
  b = diagonal & p[PieceIndex(BISHOP, side)];
  if (b) { *from = LowestSquare(b); return BISHOP; }
  const Bitboard straight = RookAttacks(sq, pos.bbAll);
  b = straight & p[PieceIndex(ROOK, side)];
  if (b) { *from = LowestSquare(b); return ROOK; }
  b = (diagonal | straight) & p[PieceIndex(QUEEN, side)];
  if (b) { *from = LowestSquare(b); return QUEEN; }
  return -1;
}

// Value to `side` of capturing with the cheapest attacker, the piece taken
// off the board for the rest of the count so that x-ray attackers join in.
int CaptureWithCheapest(Position &pos, int sq, int side, int victimType) {
  int from;
  const int type = LeastValuableAttacker(pos, sq, side, &from);
  if (type < 0) return 0;
  const int index = PieceIndex(type, side);
  const Bitboard bit = bbSquare[from];
  pos.bbPieces[index] ^= bit;
  pos.bbAll ^= bit;
  const int reply = ExchangeGain(pos, sq, type, 1 - side);
  pos.bbPieces[index] ^= bit;
  pos.bbAll ^= bit;
  const int gain = nPieceValue[victimType] - reply;
  return gain > 0 ? gain : 0;
}

// What the opponent wins by starting to recapture on the target of `move`, an
// ordinary capture. The count reads only the piece bitboards and the
// occupancy, so only those take the move, and are put back after.
int OpponentGain(Position &pos, const Move &move) {
  const int mover = pos.nBoard[move.nFrom], victim = pos.nBoard[move.nTo];
  const int moverIndex = PieceIndex(TypeOf(mover), ColourIndex(mover));
  const int victimIndex = PieceIndex(TypeOf(victim), ColourIndex(victim));
  const Bitboard fromBit = bbSquare[move.nFrom], toBit = bbSquare[move.nTo];
  pos.bbPieces[moverIndex] ^= fromBit | toBit;
  pos.bbPieces[victimIndex] ^= toBit;
  pos.bbAll ^= fromBit;
  const int gain = CaptureWithCheapest(pos, move.nTo, pos.nSideToMove ^ 1, TypeOf(mover));
  pos.bbPieces[victimIndex] ^= toBit;
  pos.bbPieces[moverIndex] ^= fromBit | toBit;
  pos.bbAll ^= fromBit;
  return gain;
}

}  // namespace

int ExchangeGain(Position &pos, int sq, int type, int side) {
  return CaptureWithCheapest(pos, sq, side, type);
}

int Quiesce(SearchState &s, int alpha, int beta, PvRecord &pv) {
  Position &pos = s.position;
  PvRecord child;
  Move list[MAX_MOVES];

  AssertNodeEntry(s, alpha, beta);
  pv.count = 0;
  pv.endsAtTableHit = 0;
  if (s.nQuiescencePly != 0) s.nNodes++;
  if (s.nPly > s.nSelDepth) s.nSelDepth = s.nPly;
  if (PollDueFor(s)) s.report->Poll(s);
  if (StopRequested()) return 0;

  // The window clamps the evaluation, and a clamped score can never fall
  // below alpha: the capture margin below needs the score itself.
  const int raw = SearchEvaluate(pos, -SCORE_INFINITE, SCORE_INFINITE);
  const int e = raw < alpha ? alpha : (raw > beta ? beta : raw);
  if (s.nPly >= SEARCH_MAX_PLY) return e;

  const int inCheck = pos.nInCheck;
  if (!inCheck) {
    if (e >= beta) return beta;
    if (e > alpha) alpha = e;
  }

  const int count = GenerateMoves(pos, list, inCheck ? 0 : 1);
  if (count == 0) return e;   // a checkmate is not recognised here
  child.count = 0;

  for (int i = 0; i < count; i++) {
    SelectMove(list, count, i);
    Move &move = list[i];
    const bool capture = (move.nFlags & MF_CAPTURE) != 0;
    const bool promotion = (move.nFlags & MF_PROMOTION) != 0;

    if (!inCheck && !capture && !promotion) continue;
    if (promotion && (move.nFlags & MF_PROMO) != QUEEN) continue;
    if (!inCheck) {
      int margin = promotion ? 950 : 100;
      if (capture) {
        const int victim = pos.nBoard[move.nTo];
        margin += (move.nFlags & MF_EP) ? 100 : nPieceValue[TypeOf(victim)];
      }
      if (raw + margin < alpha) continue;
      // An en-passant target square is empty, so its victim counts as a king's
      // worth and the exchange test always passes.
      if (capture && !promotion && !(move.nFlags & MF_EP)) {
        const int victimValue = nPieceValue[TypeOf(pos.nBoard[move.nTo])];
        if (victimValue - OpponentGain(pos, move) < 0) continue;
      }
    }

    MakeMove(move, pos);
    PrefetchEval(pos.sigPosition);
    s.nPly++;
    s.nQuiescencePly++;
    move.sigAfter = pos.sigPosition;
    s.history[s.nHistoryCount++] = move;
    const int score = -Quiesce(s, -beta, -alpha, child);
    UnmakeMove(move, pos);
    s.nHistoryCount--;
    s.nPly--;
    s.nQuiescencePly--;

    if (StopRequested()) return alpha;
    if (score > alpha) {
      alpha = score;
      SetPv(pv, move, child);
      if (alpha >= beta) return beta;
    }
  }
  return alpha;
}

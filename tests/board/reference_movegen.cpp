/*
 * Lists the legal moves of the side to move by testing every from and to square pair against the
 * attack tables. Pseudo-legal moves come first: pieces, then castling, then pawns. A second pass
 * plays each one on the position itself, drops those that leave the mover's king attacked, marks
 * those that give check, and takes the move back. The position therefore changes during the call,
 * and the list needs room for the pseudo-legal moves, not just the legal ones counted in the
 * result.
 */
#include "board_fixture.h"

namespace {

int Add(Move *list, int n, int from, int to, int flags, int score) {
  Move m{};
  m.nFrom = (uint8_t)from;
  m.nTo = (uint8_t)to;
  m.nFlags = (uint16_t)flags;
  m.nScore = score;
  list[n] = m;
  return n + 1;
}

// Among equal victims the cheaper attacker scores higher. With a pawn at 100, pawn takes pawn
// gives 1500 above the 0x200000 base.
int CaptureScore(int victim, int attacker) { return nPieceValue[victim] * 16 - nPieceValue[attacker] + 0x200000; }

Bitboard Targets(int type, int sq, Bitboard occ) {
  switch (type) {
    case KING: return bbKingAttacks[sq];
    case QUEEN: return RookRayAttacks(sq, occ) | BishopRayAttacks(sq, occ);
    case ROOK: return RookRayAttacks(sq, occ);
    case BISHOP: return BishopRayAttacks(sq, occ);
    default: return bbKnightAttacks[sq];
  }
}

bool Empty(const Position &pos, int sq) { return pos.nBoard[sq] == 0; }

}  // namespace

int ReferenceGenerate(Position &pos, Move *list, int capturesOnly) {
  const int s = pos.nSideToMove, o = 1 - s;
  int n = 0;
  for (int type = KING; type <= KNIGHT; ++type)
    for (int from = 0; from < 64; ++from) {
      if (pos.nBoard[from] != MakeCode(type, s)) continue;
      for (int to = 0; to < 64; ++to) {
        if (!(Targets(type, from, pos.bbAll) & (1ULL << to))) continue;
        int code = pos.nBoard[to];
        if (code && ColourIndex(code) == s) continue;
        if (capturesOnly && !code) continue;
        if (code && TypeOf(code) == KING) continue;
        n = code ? Add(list, n, from, to, MF_CAPTURE, CaptureScore(TypeOf(code), type)) : Add(list, n, from, to, 0, 0);
      }
    }
  // Castling out of check is ruled out here, so the attack tests below cover only the square
  // crossed and the one landed on.
  if (pos.nCastle && !pos.nInCheck && !capturesOnly) {
    int base = s == 0 ? 56 : 0;  // a-file square of the home rank
    int kingSideBit = s == 0 ? CASTLE_WK : CASTLE_BK, queenSideBit = s == 0 ? CASTLE_WQ : CASTLE_BQ;
    if ((pos.nCastle & kingSideBit) && Empty(pos, base + 5) && Empty(pos, base + 6) &&
        !IsSquareAttacked(pos, base + 5, o) && !IsSquareAttacked(pos, base + 6, o))
      n = Add(list, n, base + 4, base + 6, MF_CASTLE_K, 0);
    // The b-file square must be empty for the rook to pass but may be attacked, as the king never
    // crosses it.
    if ((pos.nCastle & queenSideBit) && Empty(pos, base + 1) && Empty(pos, base + 2) && Empty(pos, base + 3) &&
        !IsSquareAttacked(pos, base + 2, o) && !IsSquareAttacked(pos, base + 3, o))
      n = Add(list, n, base + 4, base + 2, MF_CASTLE_Q, 0);
  }
  for (int p = 0; p < 64; ++p) {
    if (pos.nBoard[p] != MakeCode(PAWN, s)) continue;
    for (int t = 0; t < 64; ++t) {
      if (!(bbPawnMoves[s][p] & (1ULL << t))) continue;
      bool lastRank = RowOf(t) == 0 || RowOf(t) == 7;
      // Promotions by a straight push stay in the captures-only list.
      if (capturesOnly && FileOf(t) == FileOf(p) && !lastRank) continue;
      int flags = 0, score = 0;
      int code = pos.nBoard[t];
      if (FileOf(t) != FileOf(p)) {
        if (code) {
          if (ColourIndex(code) == s || TypeOf(code) == KING) continue;
          flags = MF_CAPTURE;
          score = CaptureScore(TypeOf(code), PAWN);
        } else {
          int ep = pos.nEpSquare;
          // nEpSquare is the square of the pawn to be taken, not the target: White taking on 27
          // (d5) lands on 19 (d6).
          if (ep == NO_EP_SQUARE || t != (s == 0 ? ep - 8 : ep + 8) || TypeOf(pos.nBoard[ep]) != PAWN ||
              pos.nBoard[ep] == 0)
            continue;
          flags = MF_EP | MF_CAPTURE;
          score = 100 * 15 + 0x200000;
        }
      } else {
        if (code) continue;
        // A double step needs the middle square empty too: 52 to 36 passes 44.
        if ((t - p == 16 || p - t == 16) && !Empty(pos, (p + t) / 2)) continue;
      }
      if (lastRank)
        for (int type = QUEEN; type <= KNIGHT; ++type) n = Add(list, n, p, t, flags | MF_PROMOTION | type, score);
      else
        n = Add(list, n, p, t, flags, score);
    }
  }
  // Legality and check, by putting each move on the board and taking it back.
  int king = LowestSquare(pos.bbPieces[PieceIndex(KING, s)]);
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    Move m = list[i];
    int mover = TakePiece(pos, m.nFrom);
    int captured = pos.nBoard[m.nTo] ? TakePiece(pos, m.nTo) : 0;
    PutPiece(pos, mover, m.nTo);
    int kingSq = TypeOf(mover) == KING ? m.nTo : king;
    int epPawn = 0, rookFrom = -1, rookTo = -1;
    // The target was empty, so captured is 0 and this pawn is lifted separately; otherwise it
    // would still block lines that the capture opens.
    if (m.nFlags & MF_EP) epPawn = TakePiece(pos, pos.nEpSquare);
    if (m.nFlags & MF_CASTLE_K) rookFrom = m.nTo + 1, rookTo = m.nFrom + 1;
    if (m.nFlags & MF_CASTLE_Q) rookFrom = m.nTo - 2, rookTo = m.nFrom - 1;
    if (rookFrom >= 0) PutPiece(pos, TakePiece(pos, rookFrom), rookTo);
    // The new piece must stand on the board before the attack tests, or its own checks would be
    // missed.
    if (m.nFlags & MF_PROMOTION) {
      TakePiece(pos, m.nTo);
      PutPiece(pos, MakeCode(m.nFlags & MF_PROMO, s), m.nTo);
    }
    bool illegal = IsSquareAttacked(pos, kingSq, o);
    if (!illegal && IsSquareAttacked(pos, LowestSquare(pos.bbPieces[PieceIndex(KING, o)]), s)) m.nFlags |= MF_CHECK;
    if (m.nFlags & MF_PROMOTION) {
      TakePiece(pos, m.nTo);
      PutPiece(pos, mover, m.nTo);
    }
    if (rookFrom >= 0) PutPiece(pos, TakePiece(pos, rookTo), rookFrom);
    if (epPawn) PutPiece(pos, epPawn, pos.nEpSquare);
    // The mover has to leave the target before the captured piece returns to it.
    TakePiece(pos, m.nTo);
    if (captured) PutPiece(pos, captured, m.nTo);
    PutPiece(pos, mover, m.nFrom);
    // kept never exceeds i, so compacting in place overwrites only entries already read.
    if (!illegal) list[kept++] = m;
  }
  return kept;
}

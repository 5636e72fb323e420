// Legal move generation in a fixed order: king, queen, rook, bishop and knight
// moves (pieces and targets by increasing square), castling, then pawn moves.
//
// Legality and check flags come from pins, checkers and discovered-check
// candidates worked out once per call, so no ordinary move is put on the board.
// En passant and castling, where two pieces move or vanish at once, are tested
// on the occupancy after the move.
#include "board/board.h"

namespace {

constexpr int CAPTURE_SCORE_BASE = 0x200000;
constexpr Bitboard PROMOTION_RANKS = 0xff000000000000ffULL;

// Per-call facts shared by the piece, castling and pawn parts.
struct GenState {
  const Position &pos;
  Move *list;
  int count;
  int us, them;
  int kingSq, enemyKingSq;
  Bitboard occ, own, enemy;
  Bitboard evasion;     // allowed targets of non-king moves (all, block/capture a checker, none)
  Bitboard pinned;      // own pieces that may move only along the line to their king
  Bitboard discovered;  // own pieces whose departure uncovers a check on the enemy king
  Bitboard checkFrom[6];  // squares from which a piece of that type attacks the enemy king
};

inline void Append(GenState &g, int from, int to, int flags, int score) {
  if (g.count >= MAX_MOVES) return;  // odd positions may have more moves than the list holds
  Move &m = g.list[g.count++];
  m = Move{};
  m.nScore = score;
  m.nFlags = (uint16_t)flags;
  m.nFrom = (uint8_t)from;
  m.nTo = (uint8_t)to;
}

inline int CaptureScore(int victimType, int attackerType) {
  return nPieceValue[victimType] * 16 - nPieceValue[attackerType] + CAPTURE_SCORE_BASE;
}

// Is sq attacked by side `by` with the given occupancy (pieces of `by` as in pos)?
inline bool AttackedWith(const Position &pos, int sq, int by, Bitboard occ) {
  const Bitboard *p = pos.bbPieces;
  Bitboard queens = p[PieceIndex(QUEEN, by)];
  return (bbKnightAttacks[sq] & p[PieceIndex(KNIGHT, by)]) ||
         (bbPawnAttackers[by][sq] & p[PieceIndex(PAWN, by)]) ||
         (bbKingAttacks[sq] & p[PieceIndex(KING, by)]) ||
         (BishopAttacks(sq, occ) & (queens | p[PieceIndex(BISHOP, by)])) ||
         (RookAttacks(sq, occ) & (queens | p[PieceIndex(ROOK, by)]));
}

// Pieces of `blockerSide` standing alone between sq and a slider of `sniperSide`.
inline Bitboard LoneBlockers(const Position &pos, int sq, int sniperSide, int blockerSide) {
  const Bitboard *p = pos.bbPieces;
  Bitboard queens = p[PieceIndex(QUEEN, sniperSide)];
  Bitboard snipers = (bbRookLines[sq] & (queens | p[PieceIndex(ROOK, sniperSide)])) |
                     (bbBishopLines[sq] & (queens | p[PieceIndex(BISHOP, sniperSide)]));
  Bitboard result = 0;
  while (snipers) {
    Bitboard between = bbBetween[sq][PopLowest(snipers)] & pos.bbAll;
    if (between && !(between & (between - 1))) result |= between & pos.bbSide[blockerSide];
  }
  return result;
}

// Targets of a piece on `from` whose move uncovers a check by another of our
// sliders: every square off its line to the enemy king when it is such a
// blocker, else none.
inline Bitboard UncoveringTargets(const GenState &g, int from) {
  return (g.discovered & bbSquare[from]) ? ~bbLine[g.enemyKingSq][from] : 0;
}

// Attacks of a piece of `type` standing on sq (not for pawns).
inline Bitboard PieceAttacks(int type, int sq, Bitboard occ) {
  switch (type) {
    case KING: return bbKingAttacks[sq];
    case QUEEN: return QueenAttacks(sq, occ);
    case ROOK: return RookAttacks(sq, occ);
    case BISHOP: return BishopAttacks(sq, occ);
    default: return bbKnightAttacks[sq];
  }
}

// The facts the loops read are copied to locals first: the records written
// through the list could otherwise alias them, and they would be read again
// after every move.
template <int type>
void GeneratePieceMoves(GenState &g, int capturesOnly) {
  const Position &pos = g.pos;
  const Bitboard occ = g.occ, enemy = g.enemy, checkFrom = g.checkFrom[type];
  const int them = g.them;
  const Bitboard enemyKing = pos.bbPieces[PieceIndex(KING, them)];
  Bitboard allowed = capturesOnly ? enemy & ~enemyKing : ~g.own & ~enemyKing;
  if (type != KING) allowed &= g.evasion;
  for (Bitboard mine = pos.bbPieces[PieceIndex(type, g.us)]; mine;) {
    int from = PopLowest(mine);
    Bitboard targets = PieceAttacks(type, from, occ) & allowed;
    if (type != KING && (g.pinned & bbSquare[from])) targets &= bbLine[g.kingSq][from];
    const Bitboard checking = checkFrom | UncoveringTargets(g, from);
    const Bitboard occWithoutKing = occ & ~bbSquare[from];
    while (targets) {
      int to = PopLowest(targets);
      if (type == KING && AttackedWith(pos, to, them, occWithoutKing)) continue;
      int flags = 0, score = 0;
      if (enemy & bbSquare[to]) {
        flags = MF_CAPTURE;
        score = CaptureScore(TypeOf(pos.nBoard[to]), type);
      }
      if (checking & bbSquare[to]) flags |= MF_CHECK;
      Append(g, from, to, flags, score);
    }
  }
}

// May side `us` castle with this right: right held, squares between empty, king and rook
// at home, and the squares the king crosses and reaches not attacked (the caller has
// made sure the king is not in check)?
inline bool CastlingAllowed(const Position &pos, int us, int right, int kingFrom, int rookFrom,
                            Bitboard mustBeEmpty, int safe1, int safe2) {
  if (!(pos.nCastle & right) || (pos.bbAll & mustBeEmpty)) return false;
  // The rights imply king and rook at home; checked anyway so odd records stay harmless.
  if (pos.nBoard[kingFrom] != MakeCode(KING, us) || pos.nBoard[rookFrom] != MakeCode(ROOK, us)) return false;
  return !AttackedWith(pos, safe1, 1 - us, pos.bbAll) && !AttackedWith(pos, safe2, 1 - us, pos.bbAll);
}

// Castling with king from `kingFrom` to `kingTo` and the rook from `rookFrom` to `rookTo`.
void TryCastle(GenState &g, int right, int flag, int kingFrom, int kingTo, int rookFrom, int rookTo,
               Bitboard mustBeEmpty, int safe1, int safe2) {
  const Position &pos = g.pos;
  if (!CastlingAllowed(pos, g.us, right, kingFrom, rookFrom, mustBeEmpty, safe1, safe2)) return;
  Bitboard after = g.occ ^ bbSquare[kingFrom] ^ bbSquare[kingTo] ^ bbSquare[rookFrom] ^ bbSquare[rookTo];
  const Bitboard *p = pos.bbPieces;
  Bitboard queens = p[PieceIndex(QUEEN, g.us)];
  Bitboard rooks = p[PieceIndex(ROOK, g.us)] ^ bbSquare[rookFrom] ^ bbSquare[rookTo];
  int flags = flag;
  if ((RookAttacks(g.enemyKingSq, after) & (rooks | queens)) ||
      (BishopAttacks(g.enemyKingSq, after) & (p[PieceIndex(BISHOP, g.us)] | queens)))
    flags |= MF_CHECK;
  Append(g, kingFrom, kingTo, flags, 0);
}

// Chess960 castling of the side to move (not in check), king-side first: the
// king goes to the g- or c-file and the rook to the f- or d-file of the home
// rank, either of them perhaps staying put. Every square either passes over
// or lands on must be empty but for the two of them, and no square the king
// passes over or lands on attacked with both of them lifted (the rook may
// have screened the king's new square along the rank).
void TryCastles960(GenState &g) {
  const Position &pos = g.pos;
  const int us = g.us, home = us == 0 ? 56 : 0;
  const int kingFrom = g.kingSq;
  if (RowOf(kingFrom) != RowOf(home)) return;
  for (int wing = 0; wing < 2; ++wing) {
    const int right = us * 2 + wing;
    if (!(pos.nCastle & (1 << right))) continue;
    const int rookFrom = pos.nCastleRook[right] & 63;
    if (pos.nBoard[rookFrom] != MakeCode(ROOK, us)) continue;
    const int kingTo = home + (wing == 0 ? 6 : 2), rookTo = home + (wing == 0 ? 5 : 3);
    const Bitboard movers = bbSquare[kingFrom] | bbSquare[rookFrom];
    const Bitboard kingPath = bbBetween[kingFrom][kingTo] | bbSquare[kingTo];
    const Bitboard rookPath = bbBetween[rookFrom][rookTo] | bbSquare[rookTo];
    if (g.occ & (kingPath | rookPath) & ~movers) continue;
    const Bitboard lifted = g.occ & ~movers;
    bool safe = true;
    for (Bitboard path = kingPath; path && safe;) safe = !AttackedWith(pos, PopLowest(path), g.them, lifted);
    if (!safe) continue;
    const Bitboard after = lifted | bbSquare[kingTo] | bbSquare[rookTo];
    const Bitboard *p = pos.bbPieces;
    const Bitboard queens = p[PieceIndex(QUEEN, us)];
    const Bitboard rooks = (p[PieceIndex(ROOK, us)] & ~bbSquare[rookFrom]) | bbSquare[rookTo];
    int flags = (wing == 0 ? MF_CASTLE_K : MF_CASTLE_Q) | MF_CASTLE_960;
    if ((RookAttacks(g.enemyKingSq, after) & (rooks | queens)) ||
        (BishopAttacks(g.enemyKingSq, after) & (p[PieceIndex(BISHOP, us)] | queens)))
      flags |= MF_CHECK;
    Append(g, kingFrom, rookFrom, flags, 0);
  }
}

// En passant: tested on the occupancy after the capture, since two pawns leave
// their squares (a pin along the rank, or a check uncovered by the taken pawn).
void TryEnPassant(GenState &g, int from, int to, int capSq) {
  const Position &pos = g.pos;
  const Bitboard *p = pos.bbPieces;
  Bitboard after = g.occ ^ bbSquare[from] ^ bbSquare[to] ^ bbSquare[capSq];
  Bitboard theirQueens = p[PieceIndex(QUEEN, g.them)];
  Bitboard theirPawns = p[PieceIndex(PAWN, g.them)] & ~bbSquare[capSq];
  int k = g.kingSq;
  if ((RookAttacks(k, after) & (theirQueens | p[PieceIndex(ROOK, g.them)])) ||
      (BishopAttacks(k, after) & (theirQueens | p[PieceIndex(BISHOP, g.them)])) ||
      (bbKnightAttacks[k] & p[PieceIndex(KNIGHT, g.them)]) || (bbPawnAttackers[g.them][k] & theirPawns) ||
      (bbKingAttacks[k] & p[PieceIndex(KING, g.them)]))
    return;
  Bitboard ourQueens = p[PieceIndex(QUEEN, g.us)];
  Bitboard ourPawns = p[PieceIndex(PAWN, g.us)] ^ bbSquare[from] ^ bbSquare[to];
  int e = g.enemyKingSq;
  int flags = MF_EP | MF_CAPTURE;
  if ((RookAttacks(e, after) & (ourQueens | p[PieceIndex(ROOK, g.us)])) ||
      (BishopAttacks(e, after) & (ourQueens | p[PieceIndex(BISHOP, g.us)])) ||
      (bbKnightAttacks[e] & p[PieceIndex(KNIGHT, g.us)]) || (bbPawnAttackers[g.us][e] & ourPawns))
    flags |= MF_CHECK;
  Append(g, from, to, flags, CaptureScore(PAWN, PAWN));
}

void GeneratePawnMoves(GenState &g, int capturesOnly) {
  const Position &pos = g.pos;
  int ep = pos.nEpSquare;
  int epTarget = -1;
  if (ep >= 0 && ep < 64 && pos.nBoard[ep] == MakeCode(PAWN, g.them)) epTarget = g.us == 0 ? ep - 8 : ep + 8;
  // An en-passant target is an empty square; an odd record with a piece there
  // gets an ordinary capture instead.
  const Bitboard epBit = epTarget >= 0 ? bbSquare[epTarget] & ~g.occ : 0;
  const Bitboard victims = g.enemy & ~pos.bbPieces[PieceIndex(KING, g.them)];
  const Bitboard pushTo = capturesOnly ? ~g.occ & PROMOTION_RANKS : ~g.occ;
  Bitboard pawns = pos.bbPieces[PieceIndex(PAWN, g.us)];
  if (capturesOnly) {
    // Only pawns next to a victim or the en-passant square, or one step from
    // promotion, can have a move here.
    const Bitboard targets = victims | epBit;
    const Bitboard takers = g.us == 0 ? ((targets & ~bbFile[7]) << 9) | ((targets & ~bbFile[0]) << 7)
                                      : ((targets & ~bbFile[0]) >> 9) | ((targets & ~bbFile[7]) >> 7);
    pawns &= takers | bbRank[g.us == 0 ? 1 : 6];
  }
  while (pawns) {
    int from = PopLowest(pawns);
    const Bitboard moves = bbPawnMoves[g.us][from];
    const Bitboard file = bbFile[FileOf(from)];
    Bitboard legalTo = g.evasion;
    if (g.pinned & bbSquare[from]) legalTo &= bbLine[g.kingSq][from];
    // Captures and pushes that stay legal, and the en-passant capture, which
    // TryEnPassant tests on its own.
    Bitboard candidates = (((moves & ~file & victims) | (moves & file & pushTo)) & legalTo) | (moves & ~file & epBit);
    if (!candidates) continue;
    const Bitboard uncovering = UncoveringTargets(g, from);
    while (candidates) {
      int to = PopLowest(candidates);
      int flags = 0, score = 0;
      if (FileOf(to) != FileOf(from)) {
        if (bbSquare[to] & epBit) {
          TryEnPassant(g, from, to, ep);
          continue;
        }
        flags = MF_CAPTURE;
        score = CaptureScore(TypeOf(pos.nBoard[to]), PAWN);
      } else if ((to - from == 16 || from - to == 16) && (g.occ & bbSquare[(from + to) / 2])) {
        continue;
      }
      const bool uncovers = (uncovering & bbSquare[to]) != 0;
      if (PROMOTION_RANKS & bbSquare[to]) {
        Bitboard after = (g.occ & ~bbSquare[from]) | bbSquare[to];
        for (int type = QUEEN; type <= KNIGHT; ++type) {
          int promoFlags = flags | MF_PROMOTION | type;
          if (uncovers || (PieceAttacks(type, to, after) & bbSquare[g.enemyKingSq])) promoFlags |= MF_CHECK;
          Append(g, from, to, promoFlags, score);
        }
      } else {
        if (uncovers || (g.checkFrom[PAWN] & bbSquare[to])) flags |= MF_CHECK;
        Append(g, from, to, flags, score);
      }
    }
  }
}

// Moves a set of pawn targets stands for: four on the promotion ranks, one elsewhere.
inline int PawnTargetCount(Bitboard targets) {
  return PopCount(targets & ~PROMOTION_RANKS) + 4 * PopCount(targets & PROMOTION_RANKS);
}

}  // namespace

// The generator's rules without the list: no check flags, no scores, and pawns
// that are not pinned counted a whole set at a time.
int CountLegalMoves(const Position &pos) {
  const int us = pos.nSideToMove & 1, them = 1 - us;
  const Bitboard *p = pos.bbPieces;
  Bitboard ourKing = p[PieceIndex(KING, us)];
  Bitboard theirKing = p[PieceIndex(KING, them)];
  if (!ourKing || !theirKing) return 0;
  const int k = LowestSquare(ourKing);
  const Bitboard occ = pos.bbAll, own = pos.bbSide[us], enemy = pos.bbSide[them];
  Bitboard theirQueens = p[PieceIndex(QUEEN, them)];
  Bitboard checkers = (bbKnightAttacks[k] & p[PieceIndex(KNIGHT, them)]) |
                      (bbPawnAttackers[them][k] & p[PieceIndex(PAWN, them)]) |
                      (BishopAttacks(k, occ) & (theirQueens | p[PieceIndex(BISHOP, them)])) |
                      (RookAttacks(k, occ) & (theirQueens | p[PieceIndex(ROOK, them)]));
  Bitboard evasion = !checkers ? ~0ULL
                     : !(checkers & (checkers - 1)) ? checkers | bbBetween[k][LowestSquare(checkers)]
                                                    : 0;
  const Bitboard pinned = LoneBlockers(pos, k, them, us);
  const Bitboard allowed = ~own & ~theirKing;
  int count = 0;

  for (Bitboard kings = ourKing; kings;) {
    int from = PopLowest(kings);
    Bitboard occWithoutKing = occ & ~bbSquare[from];
    for (Bitboard targets = bbKingAttacks[from] & allowed; targets;)
      if (!AttackedWith(pos, PopLowest(targets), them, occWithoutKing)) ++count;
  }
  if (evasion) {
    for (int type = QUEEN; type <= KNIGHT; ++type)
      for (Bitboard mine = p[PieceIndex(type, us)]; mine;) {
        int from = PopLowest(mine);
        Bitboard targets = PieceAttacks(type, from, occ) & allowed & evasion;
        if (pinned & bbSquare[from]) targets &= bbLine[k][from];
        count += PopCount(targets);
      }
  }

  if (pos.nCastle && !checkers && pos.nCastle960) {
    Move scratch[2];
    GenState g{pos, scratch, 0, us, them, k, LowestSquare(theirKing), occ, own, enemy, 0, 0, 0, {}};
    TryCastles960(g);
    count += g.count;
  } else if (pos.nCastle && !checkers) {
    if (us == 0) {
      count += CastlingAllowed(pos, 0, CASTLE_WK, 60, 63, bbSquare[61] | bbSquare[62], 61, 62);
      count += CastlingAllowed(pos, 0, CASTLE_WQ, 60, 56, bbSquare[57] | bbSquare[58] | bbSquare[59], 58, 59);
    } else {
      count += CastlingAllowed(pos, 1, CASTLE_BK, 4, 7, bbSquare[5] | bbSquare[6], 5, 6);
      count += CastlingAllowed(pos, 1, CASTLE_BQ, 4, 0, bbSquare[1] | bbSquare[2] | bbSquare[3], 2, 3);
    }
  }

  // Pawns stand on ranks 2 to 7; a pawn's pushes and captures come from bbPawnMoves.
  const Bitboard pawns = p[PieceIndex(PAWN, us)] & ~(bbRank[0] | bbRank[7]);
  const Bitboard empty = ~occ;
  const Bitboard victims = enemy & ~theirKing;
  if (evasion) {
    Bitboard free = pawns & ~pinned;
    Bitboard single, twice, left, right;
    if (us == 0) {
      single = (free >> 8) & empty;
      twice = ((single & bbRank[5]) >> 8) & empty;
      left = ((free & ~bbFile[0]) >> 9) & victims;
      right = ((free & ~bbFile[7]) >> 7) & victims;
    } else {
      single = (free << 8) & empty;
      twice = ((single & bbRank[2]) << 8) & empty;
      left = ((free & ~bbFile[0]) << 7) & victims;
      right = ((free & ~bbFile[7]) << 9) & victims;
    }
    count += PawnTargetCount(single & evasion) + PawnTargetCount(twice & evasion) +
             PawnTargetCount(left & evasion) + PawnTargetCount(right & evasion);
    for (Bitboard stuck = pawns & pinned; stuck;) {
      int from = PopLowest(stuck);
      Bitboard moves = bbPawnMoves[us][from];
      Bitboard captures = moves & ~bbFile[FileOf(from)] & victims;
      Bitboard pushes = moves & bbFile[FileOf(from)] & empty;
      // A double step needs the square passed over empty as well.
      Bitboard step = bbSquare[us == 0 ? from - 8 : from + 8];
      if (!(pushes & step)) pushes = 0;
      count += PawnTargetCount((captures | pushes) & evasion & bbLine[k][from]);
    }
  }

  int ep = pos.nEpSquare;
  if (ep >= 0 && ep < 64 && pos.nBoard[ep] == MakeCode(PAWN, them)) {
    int epTarget = us == 0 ? ep - 8 : ep + 8;
    Move scratch[2];
    GenState g{pos, scratch, 0, us, them, k, LowestSquare(theirKing), occ, own, enemy, 0, 0, 0, {}};
    for (Bitboard takers = bbPawnAttackers[us][epTarget] & pawns; takers;)
      TryEnPassant(g, PopLowest(takers), epTarget, ep);
    count += g.count;
  }
  return count < MAX_MOVES ? count : MAX_MOVES;
}

int GenerateMoves(Position &pos, Move *list, int capturesOnly) {
  GenState g{pos, list, 0, pos.nSideToMove & 1, 1 - (pos.nSideToMove & 1), 0, 0, 0, 0, 0, 0, 0, 0, {}};
  Bitboard ourKing = pos.bbPieces[PieceIndex(KING, g.us)];
  Bitboard theirKing = pos.bbPieces[PieceIndex(KING, g.them)];
  if (!ourKing || !theirKing) return 0;  // not a playable position
  g.kingSq = LowestSquare(ourKing);
  g.enemyKingSq = LowestSquare(theirKing);
  g.occ = pos.bbAll;
  g.own = pos.bbSide[g.us];
  g.enemy = pos.bbSide[g.them];

  const Bitboard *p = pos.bbPieces;
  int k = g.kingSq;
  Bitboard theirQueens = p[PieceIndex(QUEEN, g.them)];
  Bitboard checkers = (bbKnightAttacks[k] & p[PieceIndex(KNIGHT, g.them)]) |
                      (bbPawnAttackers[g.them][k] & p[PieceIndex(PAWN, g.them)]) |
                      (BishopAttacks(k, g.occ) & (theirQueens | p[PieceIndex(BISHOP, g.them)])) |
                      (RookAttacks(k, g.occ) & (theirQueens | p[PieceIndex(ROOK, g.them)]));
  if (!checkers)
    g.evasion = ~0ULL;
  else if (!(checkers & (checkers - 1)))
    g.evasion = checkers | bbBetween[k][LowestSquare(checkers)];
  else
    g.evasion = 0;  // double check: only the king may move
  g.pinned = LoneBlockers(pos, k, g.them, g.us);
  g.discovered = LoneBlockers(pos, g.enemyKingSq, g.us, g.us);

  int e = g.enemyKingSq;
  g.checkFrom[KING] = 0;
  g.checkFrom[ROOK] = RookAttacks(e, g.occ);
  g.checkFrom[BISHOP] = BishopAttacks(e, g.occ);
  g.checkFrom[QUEEN] = g.checkFrom[ROOK] | g.checkFrom[BISHOP];
  g.checkFrom[KNIGHT] = bbKnightAttacks[e];
  g.checkFrom[PAWN] = bbPawnAttackers[g.us][e];

  GeneratePieceMoves<KING>(g, capturesOnly);
  GeneratePieceMoves<QUEEN>(g, capturesOnly);
  GeneratePieceMoves<ROOK>(g, capturesOnly);
  GeneratePieceMoves<BISHOP>(g, capturesOnly);
  GeneratePieceMoves<KNIGHT>(g, capturesOnly);

  if (!capturesOnly && pos.nCastle && !checkers && pos.nCastle960) {
    TryCastles960(g);
  } else if (!capturesOnly && pos.nCastle && !checkers) {
    if (g.us == 0) {
      TryCastle(g, CASTLE_WK, MF_CASTLE_K, 60, 62, 63, 61, bbSquare[61] | bbSquare[62], 61, 62);
      TryCastle(g, CASTLE_WQ, MF_CASTLE_Q, 60, 58, 56, 59, bbSquare[57] | bbSquare[58] | bbSquare[59], 58, 59);
    } else {
      TryCastle(g, CASTLE_BK, MF_CASTLE_K, 4, 6, 7, 5, bbSquare[5] | bbSquare[6], 5, 6);
      TryCastle(g, CASTLE_BQ, MF_CASTLE_Q, 4, 2, 0, 3, bbSquare[1] | bbSquare[2] | bbSquare[3], 2, 3);
    }
  }

  GeneratePawnMoves(g, capturesOnly);
  return g.count;
}

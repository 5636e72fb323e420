// Static evaluation: material, piece squares, mobility, rook files, knight
// outposts, pawn structure, king placement, material draws, bishop pair and
// king safety, summed from White's point of view and cached by signature.
#include "eval/eval.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "memory/hash.h"
#include "platform/config.h"
#include "platform/score.h"
#include "tablebase/tablebase.h"

int nEvalVerbose;

namespace {

// Piece-square tables from White's side, indexed by square (0 = a8 ... 63 = h1).
// A black piece on s reads entry s ^ 56, its square seen from its own side.
const int PstPawn[64] = {
    0,   0,   0,   0,   0,   0,   0,   0,
   50,  50,  50,  50,  50,  50,  50,  50,
   10,  10,  20,  30,  30,  20,  10,  10,
    5,   5,  10,  25,  25,  10,   5,   5,
    0,   0,   0,  20,  20,   0,   0,   0,
    5,  -5, -10,   0,   0, -10,  -5,   5,
    5,  10,  10, -20, -20,  10,  10,   5,
    0,   0,   0,   0,   0,   0,   0,   0};

const int PstKnight[64] = {
  -50, -40, -30, -30, -30, -30, -40, -50,
  -40, -20,   0,   0,   0,   0, -20, -40,
  -30,   0,  10,  15,  15,  10,   0, -30,
  -30,   5,  15,  20,  20,  15,   5, -30,
  -30,   0,  15,  20,  20,  15,   0, -30,
  -30,   5,  10,  15,  15,  10,   5, -30,
  -40, -20,   0,   5,   5,   0, -20, -40,
  -50, -40, -30, -30, -30, -30, -40, -50};

const int PstBishop[64] = {
  -20, -15, -10, -10, -10, -10, -15, -20,
  -15,   7,   5,   4,   4,   5,   7, -15,
  -10,   5,  10,   8,   8,  10,   5, -10,
  -10,   4,   8,  14,  14,   8,   4, -10,
  -10,   4,   8,  14,  14,   8,   4, -10,
  -10,   5,  10,   8,   8,  10,   5, -10,
  -20,   7,   5,   4,   4,   5,   7, -20,
  -25, -20, -15, -10, -10, -15, -20, -25};

const int PstRook[64] = {
    0,   0,   0,   0,   0,   0,   0,   0,
    5,  10,  10,  10,  10,  10,  10,   5,
   -5,   0,   0,   0,   0,   0,   0,  -5,
   -5,   0,   0,   0,   0,   0,   0,  -5,
   -5,   0,   0,   0,   0,   0,   0,  -5,
   -5,   0,   0,   0,   0,   0,   0,  -5,
   -5,   0,   0,   0,   0,   0,   0,  -5,
    0,   0,   0,   5,   5,   0,   0,   0};

const int PstQueen[64] = {
  -20, -10, -10,  -5,  -5, -10, -10, -20,
  -10,   0,   0,   0,   0,   0,   0, -10,
  -10,   0,   5,   5,   5,   5,   0, -10,
   -5,   0,   5,   5,   5,   5,   0,  -5,
   -5,   0,   5,   5,   5,   5,   0,  -5,
  -10,   0,   5,   5,   5,   5,   0, -10,
  -10,   0,   0,   0,   0,   0,   0, -10,
  -20, -10, -10,  -5,  -5, -10, -10, -20};

const int PstKingMiddle[64] = {
  -40, -40, -40, -40, -40, -40, -40, -40,
  -40, -40, -40, -40, -40, -40, -40, -40,
  -40, -40, -40, -40, -40, -40, -40, -40,
  -40, -40, -40, -40, -40, -40, -40, -40,
  -40, -40, -40, -40, -40, -40, -40, -40,
  -30, -30, -30, -40, -40, -30, -30, -30,
   10,  15,  10,   0,   0,  10,  15,  10,
   20,  25,  20,   0,   0,  20,  25,  20};

const int PstKingEnd[64] = {
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   2,   4,   6,   6,   4,   2,   0,
    0,   4,   8,  12,  12,   8,   4,   0,
    0,   6,  10,  15,  15,  10,   6,   0,
    0,   4,   8,  12,  12,   8,   4,   0,
    0,   2,   4,   6,   6,   4,   2,   0,
    0,   1,   2,   4,   4,   2,   1,   0,
    0,   0,   0,   0,   0,   0,   0,   0};

// Drives the defending king to the edge in rook and queen endings.
const int PstLoneKing[64] = {
  -80, -60, -60, -60, -60, -60, -60, -80,
  -60, -30, -30, -30, -30, -30, -30, -60,
  -60, -30,   0,   0,   0,   0, -30, -60,
  -60, -30,   0,  30,  30,   0, -30, -60,
  -60, -30,   0,  30,  30,   0, -30, -60,
  -60, -30,   0,   0,   0,   0, -30, -60,
  -60, -30, -30, -30, -30, -30, -30, -60,
  -80, -60, -60, -60, -60, -60, -60, -80};

const int KnightOutpost[64] = {
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   4,   6,   6,   4,   0,   0,
    0,   2,   6,  12,  12,   6,   2,   0,
    0,   2,   6,  10,  10,   6,   2,   0,
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0};

// Opponent's non-pawn material up to this still counts as an endgame for the king.
constexpr int ENDGAME_MATERIAL = 1320;

inline void Trace(const char *what, int score) {
  if (nEvalVerbose) printf("Eval = %d %s\n", score, what);
}

// Outpost bonus of a knight on sq (0 when it does not qualify), from its own side.
int OutpostBonus(const Position &pos, int sq, int colour) {
  int file = FileOf(sq), row = RowOf(sq);
  if (file < 1 || file > 6) return 0;
  const int wp = MakeCode(PAWN, 0), bp = MakeCode(PAWN, 1);
  if (colour == 0) {
    if (row > 3) return 0;
    if (!HasPawn(pos, sq + 7, wp) && !HasPawn(pos, sq + 9, wp)) return 0;
    if (HasPawn(pos, sq - 7, bp) || HasPawn(pos, sq - 9, bp) ||
        HasPawn(pos, sq - 15, bp) || HasPawn(pos, sq - 17, bp))
      return 0;
    return KnightOutpost[sq];
  }
  if (row < 4) return 0;
  if (!HasPawn(pos, sq - 7, bp) && !HasPawn(pos, sq - 9, bp)) return 0;
  if (HasPawn(pos, sq + 7, wp) || HasPawn(pos, sq + 9, wp) ||
      HasPawn(pos, sq + 15, wp) || HasPawn(pos, sq + 17, wp))
    return 0;
  return KnightOutpost[sq ^ 56];
}

// Placement, mobility, rook-file and outpost terms of one side's pieces, from
// that side's point of view.
int PieceTerms(const Position &pos, int colour) {
  const Bitboard *bb = pos.bbPieces;
  const Bitboard occ = pos.bbAll;
  const Bitboard notOwn = ~pos.bbSide[colour];
  const Bitboard allPawns = bb[PieceIndex(PAWN, 0)] | bb[PieceIndex(PAWN, 1)];
  const Bitboard enemyPawns = bb[PieceIndex(PAWN, colour ^ 1)];
  const int mirror = colour ? 56 : 0;
  int score = 0;

  for (Bitboard b = bb[PieceIndex(QUEEN, colour)]; b;) {
    int sq = PopLowest(b);
    score += PstQueen[sq ^ mirror] + 2 * PopCount(RookAttacks(sq, occ) & notOwn) +
             4 * PopCount(BishopAttacks(sq, occ) & notOwn);
  }
  for (Bitboard b = bb[PieceIndex(ROOK, colour)]; b;) {
    int sq = PopLowest(b);
    score += PstRook[sq ^ mirror] + 2 * PopCount(RookAttacks(sq, occ) & notOwn);
    Bitboard file = bbFile[FileOf(sq)];
    if (!(file & allPawns))
      score += 30;
    else if (!(file & enemyPawns))
      score += 10;
  }
  for (Bitboard b = bb[PieceIndex(BISHOP, colour)]; b;) {
    int sq = PopLowest(b);
    score += PstBishop[sq ^ mirror] + 4 * PopCount(BishopAttacks(sq, occ) & notOwn);
  }
  for (Bitboard b = bb[PieceIndex(KNIGHT, colour)]; b;) {
    int sq = PopLowest(b);
    score += PstKnight[sq ^ mirror] + 3 * PopCount(bbKnightAttacks[sq] & notOwn) +
             OutpostBonus(pos, sq, colour);
  }
  for (Bitboard b = bb[PieceIndex(PAWN, colour)]; b;) {
    int sq = PopLowest(b);
    score += PstPawn[sq ^ mirror];
  }
  return score;
}

// Pawn-shield penalty of one file: pawn on the near square costs 0, on the
// far square `farCost`, none 40. Squares are seen from White's side.
inline int ShieldFile(const Position &pos, int colour, int nearSq, int farSq, int farCost) {
  const int mirror = colour ? 56 : 0;
  const int pawn = MakeCode(PAWN, colour);
  if (pos.nBoard[nearSq ^ mirror] == pawn) return 0;
  if (pos.nBoard[farSq ^ mirror] == pawn) return farCost;
  return 40;
}

// King-safety penalty of colour's king standing on kingSq.
int KingSafetyPenalty(const Position &pos, int colour, int kingSq) {
  const int file = FileOf(kingSq), row = RowOf(kingSq);
  int penalty = 0;

  const int rights = colour ? (CASTLE_BK | CASTLE_BQ) : (CASTLE_WK | CASTLE_WQ);
  if (!(pos.nCastle & rights) && file >= 2 && file <= 5) penalty += 40;

  penalty += 10 * (colour ? row : 7 - row);

  // Shield squares on the second and third ranks, given as White's squares.
  if (file >= 5) {
    penalty += ShieldFile(pos, colour, 53, 45, 10);   // f2, f3
    penalty += ShieldFile(pos, colour, 54, 46, 0);    // g2, g3
    penalty += ShieldFile(pos, colour, 55, 47, 0);    // h2, h3
  } else if (file <= 2) {
    penalty += ShieldFile(pos, colour, 50, 42, 10);   // c2, c3
    penalty += ShieldFile(pos, colour, 49, 41, 0);    // b2, b3
    penalty += ShieldFile(pos, colour, 48, 40, 0);    // a2, a3
  }

  const Bitboard *bb = pos.bbPieces;
  const int enemy = colour ^ 1;
  const Bitboard queens = bb[PieceIndex(QUEEN, enemy)];
  const Bitboard diagonal = queens | bb[PieceIndex(BISHOP, enemy)];
  const Bitboard straight = queens | bb[PieceIndex(ROOK, enemy)];
  const Bitboard knights = bb[PieceIndex(KNIGHT, enemy)];
  // Pressure: for each square next to the king, the enemy pieces whose lines
  // (or knight jumps) reach it, board ignored. The lines are symmetric, so it
  // is counted from the few attackers' side: each one's lines met with the zone.
  const Bitboard zone = bbKingAttacks[kingSq];
  int pressure = 0;
  for (Bitboard b = diagonal; b;) pressure += PopCount(bbBishopLines[PopLowest(b)] & zone);
  for (Bitboard b = straight; b;) pressure += PopCount(bbRookLines[PopLowest(b)] & zone);
  for (Bitboard b = knights; b;) pressure += PopCount(bbKnightAttacks[PopLowest(b)] & zone);
  return penalty + 2 * pressure;
}

// Material configurations that cannot be won, without tablebases.
bool IsMaterialDraw(const Position &pos) {
  switch (pos.nPieces) {
    case 2:
      return true;
    case 3:
      return pos.twWhite + pos.twBlack == MATERIAL_MINOR;
    case 4:
      return (pos.twWhite == MATERIAL_MINOR && pos.twBlack == MATERIAL_MINOR) ||
             PopCount(pos.bbPieces[PieceIndex(KNIGHT, 0)]) == 2 ||
             PopCount(pos.bbPieces[PieceIndex(KNIGHT, 1)]) == 2 ||
             (pos.twWhite == MATERIAL_ROOK && pos.twBlack == MATERIAL_MINOR) || (pos.twBlack == MATERIAL_ROOK && pos.twWhite == MATERIAL_MINOR);
    case 5:
      return (pos.twWhite == MATERIAL_ROOK_MINOR && pos.twBlack == MATERIAL_ROOK) ||
             (pos.twBlack == MATERIAL_ROOK_MINOR && pos.twWhite == MATERIAL_ROOK);
    default:
      return false;
  }
}

// Writes score for sig unless the slot already holds it. Scores fit 16 bits:
// the board admits at most 16 pieces a side.
void StoreEval(uint64_t sig, int score) {
  if (!EvalHashTable) return;
  SharedSlot &slot = EvalHashTable[sig & nEvalHashMask];
  if (LiveSig(slot) == sig) {
    if (nLog) CountHashStat(nEvalHashBails);
    return;
  }
  if (nLog) CountHashStat(nEvalHashSaves);
  WriteCacheSlot(slot, sig, score, nEvalGeneration);
}

}  // namespace

int Evaluate(Position &pos, int alpha, int beta) {
  const uint64_t sig = pos.sigPosition;
  if (EvalHashTable) {
    if (nLog) CountHashStat(nEvalHashProbes);
    // A stale slot only matches the signature 0, as an all-zero slot would: score 0.
    const CacheRecord cached = ReadCacheSlot(EvalHashTable[sig & nEvalHashMask], nEvalGeneration);
    if (cached.key == sig) {
      if (nLog) CountHashStat(nEvalHashHits);
      return std::clamp<int>(cached.score, alpha, beta);
    }
  }

  const Bitboard *bb = pos.bbPieces;
  int score = pos.twWhite - pos.twBlack;
  Trace("after total wood", score);

  // The pawn cache's slot loads while the pieces are counted.
  const uint64_t pawnKey = PawnCacheKey(pos);
  PrefetchPawns(pawnKey);
  score += PieceTerms(pos, 0);
  score -= PieceTerms(pos, 1);
  const int whiteKing = LowestSquare(bb[PieceIndex(KING, 0)]);
  const int blackKing = LowestSquare(bb[PieceIndex(KING, 1)]);
  Trace("after piece counting", score);

  score += EvaluatePawns(pos, pawnKey);
  Trace("after pawn eval", score);

  if (!nEgtbAvailable && IsMaterialDraw(pos)) {
    StoreEval(sig, 0);
    return std::clamp(0, alpha, beta);
  }

  const int whitePawns = PopCount(bb[PieceIndex(PAWN, 0)]);
  const int blackPawns = PopCount(bb[PieceIndex(PAWN, 1)]);
  const bool whiteEndgame = pos.twBlack - 100 * blackPawns <= ENDGAME_MATERIAL;
  const bool blackEndgame = pos.twWhite - 100 * whitePawns <= ENDGAME_MATERIAL;
  score += whiteEndgame ? PstKingEnd[whiteKing] : PstKingMiddle[whiteKing];
  score -= blackEndgame ? PstKingEnd[blackKing ^ 56] : PstKingMiddle[blackKing ^ 56];

  if (!nEgtbAvailable && pos.nPieces == 3) {
    // King and pawn against king keeps its plain score; a lone rook or queen
    // is pushed to bring the kings together and the defender to the edge.
    if (pos.twWhite + pos.twBlack != 100) {
      int d = Distance(whiteKing, blackKing);
      score += score > 0 ? 10 * (2 - d) : 10 * (d - 2);
      if (score > 0)
        score -= PstLoneKing[blackKing ^ 56];
      else
        score += PstLoneKing[whiteKing];
    }
    if (pos.nSideToMove) score = -score;
    return std::clamp(score, alpha, beta);
  }

  if (PopCount(bb[PieceIndex(BISHOP, 0)]) == 2) score += 30;
  if (PopCount(bb[PieceIndex(BISHOP, 1)]) == 2) score -= 30;
  if (!whitePawns) score -= 40;
  if (!blackPawns) score += 40;
  Trace("before King Safety", score);

  if (!whiteEndgame) score -= KingSafetyPenalty(pos, 0, whiteKing);
  if (!blackEndgame) score += KingSafetyPenalty(pos, 1, blackKing);
  Trace("after king safety", score);

  // A side whose only material is one minor piece or two knights cannot win.
  bool drawn = false;
  if (score > 0 && pos.twWhite == MATERIAL_TWO_KNIGHTS && PopCount(bb[PieceIndex(KNIGHT, 0)]) == 2)
    drawn = true;
  else if (score < 0 && pos.twBlack == MATERIAL_TWO_KNIGHTS && PopCount(bb[PieceIndex(KNIGHT, 1)]) == 2)
    drawn = true;
  else if (score > 0 && pos.twWhite == MATERIAL_MINOR)
    drawn = true;
  else if (score < 0 && pos.twBlack == MATERIAL_MINOR)
    drawn = true;
  if (drawn)
    score = 0;
  else if (pos.nSideToMove)
    score = -score;

  StoreEval(sig, score);
  return std::clamp(score, alpha, beta);
}

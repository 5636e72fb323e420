// Pawn structure: doubled, isolated and passed pawns with their bonuses,
// cached by a key of the pawns, rooks, queens and kings (and, in pure pawn
// endings, the side to move).
#include <cstdlib>

#include "eval/eval.h"
#include "memory/hash.h"
#include "platform/config.h"

namespace {

// Passed-pawn bonus by row (row 0 = 8th rank) for each colour.
const int PassedBonus[2][8] = {
    {0, 80, 45, 25, 15, 5, 3, 0},
    {0, 3, 5, 15, 25, 45, 80, 0}};

// Bonus by how much nearer the own king is to a passed pawn than the enemy king.
const int KingDistanceBonus[8] = {0, 0, 3, 7, 13, 21, 31, 0};

// Differences beyond the table's end read its last entry.
inline int DistanceBonus(int difference) {
  return KingDistanceBonus[difference > 7 ? 7 : difference];
}

// Squares strictly ahead of sq on its file for colour (towards row 0 for White).
inline Bitboard AheadOnFile(int sq, int colour) {
  Bitboard file = bbFile[FileOf(sq)];
  if (colour == 0) return file & ((1ULL << sq) - 1);
  return sq == 63 ? 0 : file & ~((2ULL << sq) - 1);
}

// Structure score of colour's pawns from that side's point of view.
int SideTerms(const Position &pos, int colour, bool kingsAndPawnsOnly) {
  const Bitboard *bb = pos.bbPieces;
  const Bitboard own = bb[PieceIndex(PAWN, colour)];
  if (!own) return 0;
  const Bitboard enemy = bb[PieceIndex(PAWN, colour ^ 1)];
  const int pawnCode = MakeCode(PAWN, colour);
  const int ownKing = LowestSquare(bb[PieceIndex(KING, colour)]);
  const int enemyKing = LowestSquare(bb[PieceIndex(KING, colour ^ 1)]);
  const Bitboard rooksAndQueens = bb[PieceIndex(ROOK, colour)] | bb[PieceIndex(QUEEN, colour)];
  // White's pawns step towards lower squares, Black's towards higher ones.
  const int forward = colour ? 8 : -8;
  int score = 0;

  // Pawns per file, with an empty file on either side of the board.
  int count[10] = {0};
  for (int f = 0; f < 8; f++) count[f + 1] = PopCount(own & bbFile[f]);

  for (int f = 0; f < 8; f++) {
    int n = count[f + 1];
    if (!n) continue;
    if (n >= 2) {
      score -= n == 2 ? 20 : 70;
      Bitboard onFile = own & bbFile[f];
      int front = colour ? 63 - __builtin_clzll(onFile) : LowestSquare(onFile);
      if (enemy & AheadOnFile(front, colour)) score -= 20;
    }
    if (!count[f] && !count[f + 2]) score -= 5 * n;
  }

  for (Bitboard b = own; b;) {
    const int sq = PopLowest(b);
    if (!IsPassedPawn(pos, sq, colour) || (own & AheadOnFile(sq, colour))) continue;
    const int file = FileOf(sq), row = RowOf(sq);
    score += PassedBonus[colour][row];
    if (row == (colour ? 1 : 6)) continue;

    // Protected from behind: the diagonal squares one step back.
    const int back = sq - forward;
    if ((file > 0 && HasPawn(pos, back - 1, pawnCode)) || (file < 7 && HasPawn(pos, back + 1, pawnCode)))
      score += 15;
    if ((file > 0 && pos.nBoard[sq - 1] == pawnCode && IsPassedPawn(pos, sq - 1, colour)) ||
        (file < 7 && pos.nBoard[sq + 1] == pawnCode && IsPassedPawn(pos, sq + 1, colour)))
      score += 50;

    // The rook or queen farthest back on the file supports the pawn from behind.
    Bitboard supporters = rooksAndQueens & bbFile[file];
    if (supporters) {
      int rearmost = colour ? LowestSquare(supporters) : 63 - __builtin_clzll(supporters);
      if (colour ? rearmost < sq : rearmost > sq) score += 20;
    }

    const int ownDistance = Distance(ownKing, sq), enemyDistance = Distance(enemyKing, sq);
    if (enemyDistance > ownDistance)
      score += DistanceBonus(enemyDistance - ownDistance);
    else if (enemyDistance < ownDistance)
      score -= DistanceBonus(ownDistance - enemyDistance);

    if (kingsAndPawnsOnly) {
      // Enemy king's way to the promotion square less the pawn's.
      int kingRows = colour ? 7 - RowOf(enemyKing) : RowOf(enemyKing);
      int pawnRows = colour ? 7 - row : row;
      int t = abs(FileOf(enemyKing) - file) + kingRows - pawnRows;
      if (pos.nSideToMove != colour) t -= 1;
      if (t > 0) score += 400;
    }
  }
  return score;
}

}  // namespace

bool KingsAndPawnsOnly(const Position &pos) {
  const Bitboard *bb = pos.bbPieces;
  return pos.bbAll == (bb[PieceIndex(KING, 0)] | bb[PieceIndex(KING, 1)] |
                       bb[PieceIndex(PAWN, 0)] | bb[PieceIndex(PAWN, 1)]);
}

uint64_t PawnCacheKey(const Position &pos) {
  // The race to promotion is scored only with kings and pawns alone, and it
  // depends on the side to move: such positions get keys of their own, one
  // for each side, so a score is reused only where it was computed alike.
  return KingsAndPawnsOnly(pos) ? pos.sigPawns ^ SideKey(pos.nSideToMove) : pos.sigPawns;
}

int EvaluatePawns(const Position &pos, uint64_t key) {
  SharedSlot *slot = nullptr;
  if (PawnHashTable) {
    slot = &PawnHashTable[key & nPawnHashMask];
    if (nLog) CountHashStat(nHashProbes);
    // A stale slot only matches the key 0, as an all-zero slot would: score 0.
    const CacheRecord cached = ReadCacheSlot(*slot, nPawnGeneration);
    if (cached.key == key) {
      if (nLog) CountHashStat(nHashHits);
      return cached.score;
    }
  }

  const bool kingsAndPawnsOnly = KingsAndPawnsOnly(pos);
  int score = SideTerms(pos, 0, kingsAndPawnsOnly) - SideTerms(pos, 1, kingsAndPawnsOnly);

  if (slot) {
    if (nLog) CountHashStat(nHashSaves);
    if (LiveKey(*slot) == key) {
      if (nLog) CountHashStat(nHashBails);
    } else {
      WriteCacheSlot(*slot, key, score, nPawnGeneration);
    }
  }
  return score;
}

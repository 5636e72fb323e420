// Static evaluation and the pawn-structure evaluation. Scores are
// centipawns. Their two caches, the evaluation cache and the pawn cache, live
// on the memory floor below (memory/hash.h) with the other large tables.
#pragma once

#include <cstdint>
#include <cstdlib>
#include "board/board.h"

extern int nEvalVerbose;               // set while the eval command runs: print trace lines

// Score of pos for the side to move, clamped into [alpha, beta].
int Evaluate(Position &pos, int alpha, int beta);
// The board holds nothing but kings and pawns.
bool KingsAndPawnsOnly(const Position &pos);
// Pawn cache key of pos: sigPawns, told apart by the side to move when only kings and pawns stand.
uint64_t PawnCacheKey(const Position &pos);
// Pawn structure of pos from White's point of view, cached under key (PawnCacheKey(pos)).
int EvaluatePawns(const Position &pos, uint64_t key);
// sq is on the board and holds code (the evaluation's neighbour tests may step off it).
inline bool HasPawn(const Position &pos, int sq, int code) { return sq >= 0 && sq < 64 && pos.nBoard[sq] == code; }
// Files plus rows between two squares.
inline int Distance(int a, int b) { return abs(FileOf(a) - FileOf(b)) + abs(RowOf(a) - RowOf(b)); }
// No pawn of the other colour in the front span of sq for colour (0 White, 1 Black).
inline int IsPassedPawn(const Position &pos, int sq, int colour) {
  return (bbPassedMask[colour][sq] & pos.bbPieces[PieceIndex(PAWN, colour ^ 1)]) == 0;
}

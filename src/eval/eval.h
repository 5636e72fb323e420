// Static evaluation with its evaluation cache, and the pawn-structure
// evaluation with its pawn cache. Scores are centipawns.
#pragma once

#include <cstdint>
#include <cstdlib>
#include "board/board.h"

// One slot of the evaluation cache: full signature and score for the side to move.
// A slot of another generation than the cache's reads as empty (see hash.h).
struct EvalHashEntry {
  uint64_t sig;
  int16_t score;
  uint8_t generation;
  uint8_t pad[5];
};

// One slot of the pawn cache: pawn-hash key and score from White's point of view.
struct PawnHashEntry {
  uint64_t key;
  int16_t score;
  uint8_t generation;
  uint8_t pad[5];
};

constexpr uint32_t EVAL_HASH_SLOTS = 2097152;   // 32 MiB
constexpr uint32_t PAWN_HASH_SLOTS = 1048576;   // 16 MiB

extern EvalHashEntry *EvalHashTable;   // allocated by AllocateHashTables; null when absent
extern PawnHashEntry *PawnHashTable;   // allocated by AllocateHashTables; null when absent
extern uint8_t nEvalGeneration, nPawnGeneration;   // generations of live cache slots (1..255)
// The signature or key a slot holds as seen by a probe: 0 for a slot of an old generation.
inline uint64_t LiveSig(const EvalHashEntry &slot) { return slot.generation == nEvalGeneration ? slot.sig : 0; }
inline uint64_t LiveKey(const PawnHashEntry &slot) { return slot.generation == nPawnGeneration ? slot.key : 0; }
extern int nEvalHashProbes, nEvalHashHits, nEvalHashSaves, nEvalHashBails;  // cache statistics for the log
extern int nEvalVerbose;               // set while the eval command runs: print trace lines

// Starts loading sig's evaluation-cache slot (see PrefetchHash).
inline void PrefetchEval(uint64_t sig) {
  if (EvalHashTable) __builtin_prefetch(&EvalHashTable[sig & (EVAL_HASH_SLOTS - 1)]);
}
inline void PrefetchPawns(uint64_t key) {
  if (PawnHashTable) __builtin_prefetch(&PawnHashTable[key & (PAWN_HASH_SLOTS - 1)]);
}
// Score of pos for the side to move, clamped into [alpha, beta].
int Evaluate(Position &pos, int alpha, int beta);
// Pawn structure of pos from White's point of view, cached under key.
int EvaluatePawns(const Position &pos, uint64_t key);
// sq is on the board and holds code (the evaluation's neighbour tests may step off it).
inline bool HasPawn(const Position &pos, int sq, int code) { return sq >= 0 && sq < 64 && pos.nBoard[sq] == code; }
// Files plus rows between two squares.
inline int Distance(int a, int b) { return abs(FileOf(a) - FileOf(b)) + abs(RowOf(a) - RowOf(b)); }
// No pawn of the other colour in the front span of sq for colour (0 White, 1 Black).
inline int IsPassedPawn(const Position &pos, int sq, int colour) {
  return (bbPassedMask[colour][sq] & pos.bbPieces[PieceIndex(PAWN, colour ^ 1)]) == 0;
}

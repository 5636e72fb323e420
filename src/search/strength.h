// Strength levels: what the engine searches with when it plays below its full
// strength, at a rating on the scale interfaces show beside UCI_Elo. A level
// caps the nodes of each think, so that it misses the deeper tactics, and
// adds a small noise to the evaluation, so that it judges positions less
// precisely. The noise is a fixed function of the position's signature and a
// seed drawn for each game: a position keeps its score wherever the search
// meets it, so the transposition table stays consistent. It fades out where
// one side is clearly winning, so that a won ending is still played for the win.
#pragma once

#include <cstdint>
#include "board/board.h"
#include "eval/eval.h"

// What a level searches with: nodes per think (0: no cap) and the largest
// evaluation noise in centipawns (0: none).
struct StrengthLevel {
  uint64_t nodes;
  int noise;
};
// The level for a rating, brought into LEVEL_ELO_MIN .. LEVEL_ELO_MAX; at
// LEVEL_ELO_MAX it is the full engine (no cap, no noise).
StrengthLevel LevelForElo(int elo);

// Noise amplitude of the running think's evaluation (0: none, the full engine),
// set before the search starts and read-only while it runs.
extern int nEvalNoise;
// The noise's seed: drawn afresh for each game.
extern uint64_t nNoiseSeed;
void DrawNoiseSeed();
// The noise the position with signature sig gets under amplitude and seed,
// where its evaluation for the side to move is raw: between -amplitude and
// +amplitude, most often near 0, less the further raw is from equality.
int EvaluationNoise(uint64_t sig, int raw, int amplitude, uint64_t seed);
// Evaluate with the running think's noise added, clamped into [alpha, beta].
int NoisyEvaluate(Position &pos, int alpha, int beta);
// The search's evaluation: the plain one unless a level is in force.
inline int SearchEvaluate(Position &pos, int alpha, int beta) {
  if (nEvalNoise == 0) return Evaluate(pos, alpha, beta);
  return NoisyEvaluate(pos, alpha, beta);
}

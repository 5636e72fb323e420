// Evaluation speed: evaluations per second over the positions of a few short
// random games, with the evaluation and pawn caches off and on.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "memory/hash.h"
#include "shell/shell.h"

namespace {

// A position from a random game.
struct Sample {
  Position pos;
};

// The fixed seed gives the same games on every run, so results can be compared between builds. One
// generator state runs on through all games, which makes them differ from each other.
std::vector<Sample> RandomGamePositions(int games, int plies) {
  std::vector<Sample> samples;
  uint64_t seed = 0x5eed2026;
  Move list[MAX_MOVES];
  for (int g = 0; g < games; g++) {
    Position pos;
    SetStartPosition(pos);
    for (int ply = 0; ply < plies; ply++) {
      int count = GenerateMoves(pos, list, 0);
      // Ends the game when there is no move to play, and keeps the modulo below from dividing by
      // zero.
      if (count <= 0) break;
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      // Picks from the top 31 bits, because the low bits of a generator modulo 2^64 repeat with
      // short periods.
      MakeMove(list[(seed >> 33) % count], pos);
      samples.push_back({pos});
    }
  }
  return samples;
}

// Evaluates every sample `rounds` times; returns evaluations per second.
double Measure(const std::vector<Sample> &samples, int rounds, long long *checksum) {
  auto start = std::chrono::steady_clock::now();
  long long sum = 0;
  for (int r = 0; r < rounds; r++) {
    for (const Sample &s : samples) {
      // The samples stay const and every round starts from the same data; the cost of this copy is
      // part of the measured time.
      Position pos = s.pos;
      // Summing the scores keeps the calls from being optimised away and gives a value to compare
      // between runs.
      sum += Evaluate(pos, -32768, 32768);
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *checksum = sum;
  double evaluations = double(rounds) * double(samples.size());
  return seconds > 0 ? evaluations / seconds : 0;
}

}  // namespace

int main() {
  InitAttackTables();
  const std::vector<Sample> samples = RandomGamePositions(16, 80);
  const int rounds = 200;
  printf("positions: %zu, rounds: %d\n", samples.size(), rounds);

  long long checksum = 0;
  EvalHashTable = nullptr;
  PawnHashTable = nullptr;
  double off = Measure(samples, rounds, &checksum);
  printf("caches off: %.0f evaluations/s (checksum %lld)\n", off, checksum);

  nLog = 0;
  nHashEntries = 1u << 16;
  if (!AllocateHashTables()) {
    printf("caches on: tables could not be allocated\n");
    return 1;
  }
  // Same samples and rounds as the first run, so the two printed checksums are comparable. From
  // the second round on, every position has been seen before.
  double on = Measure(samples, rounds, &checksum);
  printf("caches on: %.0f evaluations/s (checksum %lld)\n", on, checksum);
  FreeHashTables();
  return 0;
}

// Strength levels: the node cap and evaluation noise of each rating, and the
// noise itself.
#include "search/strength.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/config.h"
#include "platform/score.h"

int nEvalNoise = 0;
uint64_t nNoiseSeed = 0;

namespace {

// Ratings at which the level's figures are set; between two of them the node
// cap is interpolated geometrically and the noise linearly. The figures come
// from calibration games against engines of known rating (tools/calibrate.sh).
struct LevelPoint {
  int elo;
  double nodes;
  int noise;
};
const LevelPoint LevelPoints[] = {
    {LEVEL_ELO_MIN, 90, 177},
    {1000, 200, 138},
    {1200, 350, 110},
    {1400, 800, 85},
    {1600, 3500, 50},
    {1800, 20000, 22},
    {LEVEL_ELO_MAX, 400000, 0},
};

// Below this distance from equality the noise is whole; it fades to nothing
// at NOISE_FADE_END, about a rook ahead.
constexpr int NOISE_FADE_START = 150;
constexpr int NOISE_FADE_END = 500;

// A well-mixed 64-bit value of x (the finaliser of SplitMix64).
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

constexpr int NOISE_STEPS = 1024;  // each of the two uniform draws takes 0 .. NOISE_STEPS - 1

}  // namespace

StrengthLevel LevelForElo(int elo) {
  elo = std::clamp(elo, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
  if (elo >= LEVEL_ELO_MAX) return {0, 0};
  const int n = (int)(sizeof LevelPoints / sizeof LevelPoints[0]);
  int k = 0;
  while (k + 2 < n && elo >= LevelPoints[k + 1].elo) k++;
  const LevelPoint &low = LevelPoints[k], &high = LevelPoints[k + 1];
  const double t = (double)(elo - low.elo) / (high.elo - low.elo);
  const double nodes = low.nodes * std::pow(high.nodes / low.nodes, t);
  const int noise = (int)std::lround(low.noise + (high.noise - low.noise) * t);
  return {(uint64_t)std::llround(nodes), noise};
}

void DrawNoiseSeed() {
  static uint64_t counter = 0;
  const uint64_t now = (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
  nNoiseSeed = Mix(now + 0x9e3779b97f4a7c15ull * ++counter);
}

int EvaluationNoise(uint64_t sig, int raw, int amplitude, uint64_t seed) {
  const int distance = raw < 0 ? -raw : raw;
  if (distance >= NOISE_FADE_END || amplitude <= 0) return 0;
  if (distance > NOISE_FADE_START)
    amplitude = amplitude * (NOISE_FADE_END - distance) / (NOISE_FADE_END - NOISE_FADE_START);
  // Two uniform draws summed: a triangular spread, small misjudgements far
  // more often than large ones.
  const uint64_t h = Mix(sig ^ seed);
  const int draw = (int)(h % NOISE_STEPS) + (int)((h >> 32) % NOISE_STEPS) - (NOISE_STEPS - 1);
  return draw * amplitude / (NOISE_STEPS - 1);
}

int NoisyEvaluate(Position &pos, int alpha, int beta) {
  const int raw = Evaluate(pos, -SCORE_INFINITE, SCORE_INFINITE);
  return std::clamp(raw + EvaluationNoise(pos.sigPosition, raw, nEvalNoise, nNoiseSeed), alpha, beta);
}

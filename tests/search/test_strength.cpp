// Strength levels: the figures of each rating, the evaluation noise and how
// the search takes it.
#include <cstdlib>

#include "platform/config.h"
#include "search/strength.h"
#include "search_fixture.h"

namespace {

// Lower ratings search fewer nodes with more noise; the top is the full engine,
// and ratings outside the range are read as its ends.
TEST(StrengthLevels, LowerRatingsSearchLessAndJudgeWorse) {
  StrengthLevel previous = LevelForElo(LEVEL_ELO_MIN);
  EXPECT_GT(previous.nodes, 0u);
  EXPECT_GT(previous.noise, 0);
  for (int elo = LEVEL_ELO_MIN + 25; elo < LEVEL_ELO_MAX; elo += 25) {
    const StrengthLevel level = LevelForElo(elo);
    EXPECT_GT(level.nodes, previous.nodes) << elo;
    EXPECT_LE(level.noise, previous.noise) << elo;
    previous = level;
  }
  const StrengthLevel top = LevelForElo(LEVEL_ELO_MAX);
  EXPECT_EQ(top.nodes, 0u);
  EXPECT_EQ(top.noise, 0);
  EXPECT_EQ(LevelForElo(LEVEL_ELO_MAX + 500).nodes, 0u);
  EXPECT_EQ(LevelForElo(0).nodes, LevelForElo(LEVEL_ELO_MIN).nodes);
  EXPECT_EQ(LevelForElo(-100000).noise, LevelForElo(LEVEL_ELO_MIN).noise);
}

// The noise is a function of the position and the game's seed only (the
// transposition table holds scores made with it), within the amplitude,
// centred on 0 and mostly small, and gone where one side is clearly winning.
TEST(StrengthLevels, NoiseIsFixedPerPositionAndGameAndFadesWhenWinning) {
  constexpr int AMPLITUDE = 100;
  constexpr int SAMPLES = 20000;
  const uint64_t seed = 0x1234567887654321ull;
  long long sum = 0;
  int large = 0, differs = 0;
  for (int k = 0; k < SAMPLES; k++) {
    const uint64_t sig = 0x9e3779b97f4a7c15ull * (uint64_t)(k + 1);
    const int noise = EvaluationNoise(sig, 0, AMPLITUDE, seed);
    ASSERT_LE(std::abs(noise), AMPLITUDE);
    EXPECT_EQ(noise, EvaluationNoise(sig, 0, AMPLITUDE, seed));
    sum += noise;
    large += std::abs(noise) > AMPLITUDE / 2;
    differs += noise != EvaluationNoise(sig, 0, AMPLITUDE, seed + 1);
    // Fading: less noise a few pawns up, none a rook up, either side.
    EXPECT_LE(std::abs(EvaluationNoise(sig, 300, AMPLITUDE, seed)), AMPLITUDE * 6 / 10);
    EXPECT_EQ(EvaluationNoise(sig, 500, AMPLITUDE, seed), 0);
    EXPECT_EQ(EvaluationNoise(sig, -900, AMPLITUDE, seed), 0);
    EXPECT_EQ(EvaluationNoise(sig, 0, 0, seed), 0);
  }
  EXPECT_LT(std::llabs(sum) / SAMPLES, AMPLITUDE / 20);
  // Two uniform draws summed: a quarter of the values lie beyond half the amplitude.
  EXPECT_NEAR((double)large / SAMPLES, 0.25, 0.03);
  EXPECT_GT(differs, SAMPLES * 9 / 10);
}

class StrengthSearchTest : public SearchTest {
 protected:
  void TearDown() override {
    nEvalNoise = 0;
    SearchTest::TearDown();
  }
};

constexpr const char *MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

// The search takes the noise, and a fixed-depth search (bench, tests) is at
// full strength again, whatever level the last think played at.
TEST_F(StrengthSearchTest, TheSearchTakesTheNoiseAndAFixedDepthSearchDropsIt) {
  constexpr int DEPTH = 5;
  SetGame(MIDDLEGAME);
  Think(DEPTH);
  const uint64_t plainNodes = State.nNodes;
  const int plainScore = State.nPrevScore;

  PrepareFixedDepthSearch(State);
  nEvalNoise = 100;
  nNoiseSeed = 42;
  SetGame(MIDDLEGAME);
  Think(DEPTH);
  EXPECT_TRUE(State.nNodes != plainNodes || State.nPrevScore != plainScore);

  nEvalNoise = 100;
  PrepareFixedDepthSearch(State);
  EXPECT_EQ(nEvalNoise, 0);
  SetGame(MIDDLEGAME);
  Think(DEPTH);
  EXPECT_EQ(State.nNodes, plainNodes);
  EXPECT_EQ(State.nPrevScore, plainScore);
}

}  // namespace

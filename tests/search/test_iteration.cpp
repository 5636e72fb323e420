// The aspiration window around the previous score, its widening, and which
// result, best move and line an iteration hands to the think cycle.
#include <vector>

#include "search_fixture.h"

namespace {

struct Window {
  int alpha, beta;
  bool operator==(const Window &o) const { return alpha == o.alpha && beta == o.beta; }
};

// A scripted root search: records each window and answers from the script.
std::vector<Window> seen;
std::vector<int> script;
int commandDuringAttempt = -1;   // attempt (from 0) that raises a stop, leaving no line
int stopCommand = COMMAND_NONE;

int ScriptedRoot(SearchState &, int, int alpha, int beta, PvRecord &pv, int) {
  const int attempt = (int)seen.size();
  seen.push_back({alpha, beta});
  if (attempt == commandDuringAttempt) {
    nEngineCommand = stopCommand;
    pv.count = 0;
    return 0;
  }
  pv.count = 1;
  pv.moves[0] = SearchTest::MakeTestMove(52, 36 - 8 * attempt);   // e2e4, e2e5 ... per attempt
  return script[(size_t)attempt < script.size() ? attempt : script.size() - 1];
}

}  // namespace

class IterationTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    SetGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    seen.clear();
    script.clear();
    commandDuringAttempt = -1;
    RootSearch = ScriptedRoot;
  }
  // One iteration at depth with the given previous score and a one-move saved line.
  int Iterate(int depth, int prev) {
    State.nIterDepth = depth;
    State.nPrevScore = prev;
    State.savedPv.count = 1;
    State.savedPv.moves[0] = MakeTestMove(51, 35);   // d2d4
    return SearchIteration(State);
  }
};

TEST_F(IterationTest, WindowsWidenOnlyOnTheFailingSide) {
  const int I = SCORE_INFINITE;
  struct Case {
    int prev;
    std::vector<int> results;
    std::vector<Window> windows;
    int returned;
  };
  const Case cases[] = {
      {20, {35}, {{-20, 60}}, 35},
      {20, {60, 100}, {{-20, 60}, {-20, 170}}, 100},
      {20, {60, 170, 300}, {{-20, 60}, {-20, 170}, {-I, I}}, 300},
      {20, {-20, 0}, {{-20, 60}, {-130, 60}}, 0},
      {20, {60, -20, 5}, {{-20, 60}, {-20, 170}, {-I, I}}, 5},
      {-32758, {-32750}, {{-I, -32718}}, -32750},     // alpha clamped
      {-32700, {-32740, -32760}, {{-32740, -32660}, {-I, -32660}}, -32760},
      {32750, {32766}, {{32710, I}}, 32766},          // beta clamped
  };
  for (const Case &c : cases) {
    seen.clear();
    script = c.results;
    EXPECT_EQ(Iterate(3, c.prev), c.returned) << "previous " << c.prev;
    EXPECT_EQ(seen, c.windows) << "previous " << c.prev;
    EXPECT_EQ(State.nPrevScore, c.returned);
    EXPECT_EQ(Text(State.bestMove), Text(State.currentPv.moves[0]));
    EXPECT_EQ(State.savedPv.count, 1);
  }
}

TEST_F(IterationTest, DepthOneAndTablebaseEndingsUseOneFullWindow) {
  const int I = SCORE_INFINITE;
  script = {-5000};
  State.killers[3][0].score = 77;
  EXPECT_EQ(Iterate(1, 20), -5000);
  EXPECT_EQ(seen, (std::vector<Window>{{-I, I}}));
  EXPECT_EQ(State.killers[3][0].score, -SCORE_INFINITE);   // killers start empty

  const int savedPieces = GamePosition.nPieces;
  GamePosition.nPieces = 5;
  nEgtbAvailable = 1;
  seen.clear();
  EXPECT_EQ(Iterate(4, 20), -5000);
  EXPECT_EQ(seen, (std::vector<Window>{{-I, I}}));
  GamePosition.nPieces = savedPieces;
  nEgtbAvailable = 0;
}

TEST_F(IterationTest, UnusableResultsFallBackOnTheSavedLine) {
  // The full window failing outright: one attempt more, never a loop.
  script = {SCORE_INFINITE};
  EXPECT_EQ(Iterate(1, 0), SCORE_NONE);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(State.currentPv.count, 0);   // depth 1 starts without a saved line

  seen.clear();
  script = {60, 170, SCORE_INFINITE};
  EXPECT_EQ(Iterate(3, 20), 20);
  EXPECT_EQ(seen.size(), 3u);
  // The saved line is now the last failed attempt's.
  EXPECT_EQ(Text(State.bestMove), "e2e6");
  EXPECT_EQ(Text(State.currentPv.moves[0]), "e2e6");
}

TEST_F(IterationTest, StopsDuringTheRootSearch) {
  // Move now before the first root move finished: previous score and saved move.
  commandDuringAttempt = 0;
  stopCommand = COMMAND_MOVE_NOW;
  EXPECT_EQ(Iterate(3, 20), 20);
  EXPECT_EQ(Text(State.bestMove), "d2d4");
  EXPECT_EQ(State.currentPv.count, 1);

  // Move now in the second attempt: the failed first attempt's line is used.
  seen.clear();
  nEngineCommand = COMMAND_NONE;
  script = {60};
  commandDuringAttempt = 1;
  EXPECT_EQ(Iterate(3, 20), 20);
  EXPECT_EQ(Text(State.bestMove), "e2e4");

  // Move now with a line: the attempt's result is taken whatever the window.
  seen.clear();
  nEngineCommand = COMMAND_NONE;
  commandDuringAttempt = -1;
  RootSearch = [](SearchState &, int, int, int, PvRecord &pv, int) {
    nEngineCommand = COMMAND_MOVE_NOW;
    pv.count = 1;
    pv.moves[0] = MakeTestMove(62, 45);
    return 400;
  };
  EXPECT_EQ(Iterate(3, 20), 400);
  EXPECT_EQ(Text(State.bestMove), "g1f3");

  // Abort: nothing is played and the records are not touched.
  nEngineCommand = COMMAND_NONE;
  RootSearch = ScriptedRoot;
  commandDuringAttempt = 0;
  stopCommand = COMMAND_ABORT;
  EXPECT_EQ(Iterate(3, 20), 0);
  EXPECT_EQ(Text(State.savedPv.moves[0]), "d2d4");
}

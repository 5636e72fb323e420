// Stops that arrive through the search's own poll: the search unwinds to the
// root wherever it was, and the iteration still hands over a playable line.
#include "search_fixture.h"
#include "support/stdin_pipe.h"
#include "xboard/xboard.h"

namespace {

bool IsLegal(Position &pos, const Move &m) {
  Move list[MAX_MOVES];
  const int n = GenerateMoves(pos, list, 0);
  for (int k = 0; k < n; k++)
    if (list[k].nFrom == m.nFrom && list[k].nTo == m.nTo && list[k].nFlags == m.nFlags) return true;
  return false;
}

}  // namespace

TEST_F(SearchTest, TimeStopUnwindsToTheRootAtAnyPollPoint) {
  // An empty pipe on standard input whose writer stays open: the poll finds
  // nothing to read (and no end of input) while the test runs.
  StdinPipe input;
  ASSERT_TRUE(input.Ok());
  SetGame("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  const Position root = GamePosition;
  // The xboard front end polls (silently), as in a game.
  State.report = &XboardReport();
  nPost = 0;
  // Fixed time of 0 s: the first poll stops the search.
  nDepthLimited = 0;
  nFixedTime = 1;
  nThinkTime = 0;
  const uint32_t masks[] = {0x3f, 0xff, 0x3ff, 0xfff, 0x2fff, 0x7fff};
  for (uint32_t mask : masks) {
    ClearHashTables(1);
    nPollMask = mask;
    nEngineCommand = COMMAND_NONE;
    State.nNodes = 0;
    nThinkStart = TickCount();
    int score = 0;
    for (State.nIterDepth = 1; State.nIterDepth <= 30; State.nIterDepth++) {
      score = SearchIteration(State);
      if (nEngineCommand == COMMAND_MOVE_NOW) break;
    }
    EXPECT_EQ(nEngineCommand, COMMAND_MOVE_NOW) << mask;
    EXPECT_LE(State.nNodes, (uint64_t)mask + 1) << mask;
    EXPECT_EQ(std::memcmp(&State.position, &root, sizeof(Position)), 0) << mask;
    EXPECT_EQ(State.nPly, 0);
    EXPECT_EQ(State.nExtensions, 0);
    EXPECT_EQ(State.nHistoryCount, 0);
    if (State.currentPv.count > 0) {
      EXPECT_NE(score, SCORE_NONE) << mask;
      Position pos = GamePosition;
      EXPECT_TRUE(IsLegal(pos, State.bestMove)) << mask;
      for (int k = 0; k < State.currentPv.count; k++) {
        ASSERT_TRUE(IsLegal(pos, State.currentPv.moves[k])) << mask << " move " << k;
        MakeMove(State.currentPv.moves[k], pos);
      }
    }
  }
  nEngineCommand = COMMAND_NONE;
}

// Killer slots, history counters and the ordering bonuses built from them.
#include "search_fixture.h"

using OrderingTest = SearchTest;

TEST_F(OrderingTest, KillerSlotsFollowTheCutOffScores) {
  const Move a = MakeTestMove(52, 36), b = MakeTestMove(51, 35), c = MakeTestMove(62, 45);
  const int ply = 4;
  ClearKillers(State);
  UpdateKillers(State, a, 10, ply);
  EXPECT_EQ(Text(State.killers[ply][0].move), "e2e4");
  EXPECT_EQ(State.killers[ply][1].score, -SCORE_INFINITE);
  UpdateKillers(State, b, 5, ply);
  EXPECT_EQ(Text(State.killers[ply][1].move), "d2d4");
  UpdateKillers(State, c, 20, ply);
  EXPECT_EQ(Text(State.killers[ply][0].move), "g1f3");
  EXPECT_EQ(Text(State.killers[ply][1].move), "e2e4");
  EXPECT_EQ(State.killers[ply][1].score, 10);
  // A move already in slot 2 changes nothing, even with a better score.
  UpdateKillers(State, a, 500, ply);
  EXPECT_EQ(Text(State.killers[ply][0].move), "g1f3");
  EXPECT_EQ(State.killers[ply][1].score, 10);
  // Same squares with other flags count as the same killer.
  UpdateKillers(State, MakeTestMove(62, 45, MF_CHECK), 900, ply);
  EXPECT_EQ(State.killers[ply][0].score, 20);
  // Below both slots: no change.
  UpdateKillers(State, b, 1, ply);
  EXPECT_EQ(Text(State.killers[ply][1].move), "e2e4");
  // Captures and promotions never enter.
  UpdateKillers(State, MakeTestMove(36, 27, MF_CAPTURE), 1000, ply);
  UpdateKillers(State, MakeTestMove(12, 4, MF_PROMOTION | QUEEN), 1000, ply);
  EXPECT_EQ(Text(State.killers[ply][0].move), "g1f3");
  EXPECT_EQ(Text(State.killers[ply][1].move), "e2e4");
  // Other plies are untouched; the last row exists and out-of-range plies are ignored.
  EXPECT_EQ(State.killers[ply + 1][0].score, -SCORE_INFINITE);
  UpdateKillers(State, a, 1, SEARCH_MAX_PLY + 1);
  EXPECT_EQ(State.killers[SEARCH_MAX_PLY + 1][0].score, 1);
  UpdateKillers(State, a, 1, SEARCH_MAX_PLY + 2);
}

TEST_F(OrderingTest, HistoryRewardsQuietBestMovesAndHalvesOnOverflow) {
  const Move quiet = MakeTestMove(52, 36);
  UpdateHistory(State, quiet, 3);
  EXPECT_EQ(State.historyTable[52][36], 9);
  UpdateHistory(State, quiet, 1);   // depth 1 earns nothing
  UpdateHistory(State, MakeTestMove(52, 36, MF_CAPTURE), 8);
  EXPECT_EQ(State.historyTable[52][36], 9);
  UpdateHistory(State, MakeTestMove(12, 4, MF_PROMOTION | QUEEN), 2);   // quiet promotions count
  EXPECT_EQ(State.historyTable[12][4], 4);

  // Landing exactly on the limit keeps the table; passing it halves every entry.
  ClearHistory(State);
  State.historyTable[52][36] = 0xfffff - 100;
  State.historyTable[0][1] = 7;
  UpdateHistory(State, quiet, 10);
  EXPECT_EQ(State.historyTable[52][36], 0xfffff);
  EXPECT_EQ(State.historyTable[0][1], 7);
  ClearHistory(State);
  State.historyTable[52][36] = 0xfffff - 50;
  State.historyTable[0][1] = 7;
  UpdateHistory(State, quiet, 10);
  EXPECT_EQ(State.historyTable[52][36], (0xfffff + 50) / 2);
  EXPECT_EQ(State.historyTable[0][1], 3);
}

TEST_F(OrderingTest, BonusesAndSelectionOrder) {
  const int ply = 2;
  ClearKillers(State);
  UpdateKillers(State, MakeTestMove(62, 45), 30, ply);   // slot 1: g1f3
  UpdateKillers(State, MakeTestMove(51, 35), 10, ply);   // slot 2: d2d4
  State.historyTable[52][36] = 40;
  State.historyTable[51][35] = 90;

  Move list[5] = {MakeTestMove(52, 36), MakeTestMove(51, 35), MakeTestMove(62, 45),
                  MakeTestMove(57, 42), MakeTestMove(36, 27, MF_CAPTURE)};
  list[2].nScore = 0x500000;                 // killer that is also the hash move
  list[4].nScore = 0x200000 + 1600 - 100;    // pawn takes pawn
  list[3].nScore = 0;
  AddOrderingScores(State, list, 5, ply);
  EXPECT_EQ(list[0].nScore, 40);
  EXPECT_EQ(list[1].nScore, 0x200001);       // killer 2 replaces its history
  EXPECT_EQ(list[2].nScore, 0x500000);       // hash score kept
  EXPECT_EQ(list[3].nScore, 0);

  // Selection: highest first; among equals the earlier one.
  Move order[4] = {MakeTestMove(8, 16), MakeTestMove(9, 17), MakeTestMove(10, 18), MakeTestMove(11, 19)};
  order[0].nScore = 5;
  order[1].nScore = 9;
  order[2].nScore = 9;
  order[3].nScore = 1;
  const char *expected[] = {"b7b6", "c7c6", "a7a6", "d7d6"};
  for (int i = 0; i < 4; i++) {
    SelectMove(order, 4, i);
    EXPECT_EQ(Text(order[i]), expected[i]) << i;
  }
}

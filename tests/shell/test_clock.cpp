// The clock and limit commands: budgets from the time command, the polling
// interval chosen for them, and what level/st/sd read from their lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "platform/config.h"
#include "search/search.h"
#include "search/strength.h"
#include "shell/shell.h"

namespace {

class ClockCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    nXboardMode = 1;  // no prompts in the test output
    nLog = 0;
    nEngineMode = ENGINE_IDLE;
    nFischerInc = 0;
    nLevelMoves = 0;
    nGameMove = 0;
    nFixedTime = 0;
    nDepthLimited = 0;
    nIncrement = 0;
    nClockTime = CLOCK_UNKNOWN;
    nMoveOverhead = DEFAULT_MOVE_OVERHEAD_MS;
  }
  static void Run(void (*command)(), const std::string &line) {
    snprintf(szLine, sizeof szLine, "%s\n", line.c_str());
    sscanf(szLine, "%255s", szCommand);
    command();
  }
};

TEST_F(ClockCommands, TimeGivesBudgetAndPollMask) {
  struct Case {
    const char *level;  // level line sent first, or null
    int gameMove;
    const char *time;
    int thinkTime;
    uint32_t mask;
  } cases[] = {
      {nullptr, 0, "time 30000", 7450, 0x1fff},               // over two minutes: 40 moves
      {"level 40 5 0", 10, "time 30000", 8514, 0x1fff},       // 35 moves to the control
      {"level 40 5 0", 79, "time 30000", 298000, 0x7fff},     // Black's last move before the control
      {"level 0 5 2", 0, "time 30000", 9250, 0x1fff},         // 1800 ms of the increment
      {nullptr, 0, "time 12000", 1966, 0x7ff},                // two minutes or less: 60 moves
      {nullptr, 0, "time 150", 0, 0x1ff},                     // less than the margin
      {nullptr, 0, "time 0", 0, 0x1ff},
      {nullptr, 0, "time -5", 0, 0x1ff},                      // a negative clock counts as empty
      {"level 0 5 3", 0, "time -5", 0, 0x1ff},                // ... even with an increment to come
      {nullptr, 0, "time 2147483647", (268435455 - 2000) / 40, 0x7fff},  // saturated clock
      {nullptr, 0, "time 99999999999", (268435455 - 2000) / 40, 0x7fff},
      {nullptr, 0, "time -2147483648", 0, 0x1ff},
      {"level 0 5 2147483647", 0, "time 30000", 150000, 0x7fff},  // saturated increment: half the clock
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.level ? c.level : "no level") + " / " + c.time);
    SetUp();
    if (c.level) Run(CommandLevel, c.level);
    nGameMove = c.gameMove;
    Run(CommandTime, c.time);
    EXPECT_EQ(nThinkTime, c.thinkTime);
    EXPECT_EQ(nPollMask, c.mask);
    EXPECT_GE(nClockLeft, 0);
  }
}

// The increment arrives only after the move is made. A clock short against
// its increment is never spent past what it holds now: the budget is at most
// half the clock while the increment is larger, and the hard limit, overruns
// included, stops the move overhead before the clock runs out. Ordinary clocks
// keep their budget, hard limit and polling.
TEST_F(ClockCommands, ClockCasesKeepTheMoveInsideTheClock) {
  struct Case {
    const char *level;
    int gameMove;
    const char *time;
    int overhead;
    int thinkTime, hardLimit;
    uint32_t mask;
  } cases[] = {
      // Empty clocks: nothing to lean on, with or without an increment to come.
      {"level 0 5 0", 0, "time 0", 50, 0, 0, 0x1ff},
      {"level 0 5 3", 0, "time 0", 50, 0, 0, 0x1ff},
      {"level 0 5 3", 0, "time 4", 50, 0, 0, 0x1ff},               // less than the overhead
      // 1 s with a 10 s increment, and with a larger overhead.
      {"level 0 0:01 10", 0, "time 100", 50, 500, 950, 0x1ff},
      {"level 0 0:01 10", 0, "time 100", 1000, 0, 0, 0x1ff},
      // 0.5 s with a 2 s increment.
      {"level 0 0:01 2", 0, "time 50", 50, 250, 450, 0x1ff},
      // 5 s with a 10 s increment, the first move out of the book; then 11 s
      // left, more than the increment: the clock is comfortable again.
      {"level 0 0:05 10", 0, "time 500", 50, 2500, 4950, 0xfff},
      {"level 0 0:05 10", 0, "time 1100", 50, 9150, 9000, 0x1fff},
      // Ordinary clocks: 40/15, 10 + 1, 1 + 1, 2 + 1, 10 s, the last move before a control.
      {"level 40 15 0", 0, "time 90000", 50, 22450, 449000, 0x2fff},
      {"level 0 10 1", 0, "time 60000", 50, 15850, 299450, 0x2fff},
      {"level 0 1 1", 0, "time 6000", 50, 1866, 29450, 0x7ff},
      {"level 0 0:02 1", 0, "time 200", 50, 900, 450, 0x1ff},
      {"level 0 0:10 0", 0, "time 1000", 50, 133, 4000, 0x1ff},
      {"level 40 5 0", 79, "time 300", 50, 1000, 500, 0x7ff},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.level) + " / " + c.time + " / overhead " + std::to_string(c.overhead));
    SetUp();
    nMoveOverhead = c.overhead;
    Run(CommandLevel, c.level);
    nGameMove = c.gameMove;
    Run(CommandTime, c.time);
    EXPECT_EQ(nThinkTime, c.thinkTime);
    EXPECT_EQ(HardTimeLimit(), c.hardLimit);
    EXPECT_EQ(nPollMask, c.mask);
    // What every case must keep, whatever the figures.
    EXPECT_LE(HardTimeLimit(), std::max(0, nClockTime - nMoveOverhead));
    EXPECT_LE(nThinkTime, std::max(0, nClockTime - nMoveOverhead));
    if (nIncrement > nClockTime) {
      EXPECT_LE(nThinkTime, nClockTime / 2);
    }
  }
  nMoveOverhead = DEFAULT_MOVE_OVERHEAD_MS;
}

// Under a control of 40 moves each side plans for 40 moves on its first move
// of the control and for 1 on its last, White and Black alike.
TEST_F(ClockCommands, MovesToGoCountEachSidesOwnMoves) {
  const std::pair<int, int> cases[] = {
      {0, 40}, {1, 40},     // White's and Black's first moves
      {2, 39}, {3, 39},
      {78, 1}, {79, 1},     // the 40th moves
      {80, 40}, {81, 40},   // the next control
  };
  for (const auto &c : cases) {
    SetUp();
    Run(CommandLevel, "level 40 5 0");
    nGameMove = c.first;
    Run(CommandTime, "time 30000");
    EXPECT_EQ(nMovesToGo, c.second) << "ply " << c.first;
  }
}

TEST_F(ClockCommands, PollMaskSteps) {
  const std::pair<int, uint32_t> cases[] = {{999, 0x1ff},    {1000, 0x7ff},   {1999, 0x7ff},
                                            {2000, 0xfff},   {4999, 0xfff},   {5000, 0x1fff},
                                            {9999, 0x1fff},  {10000, 0x2fff}, {29999, 0x2fff},
                                            {30000, 0x4fff}, {59999, 0x4fff}, {60000, 0x7fff}};
  for (const auto &c : cases) EXPECT_EQ(PollMaskForBudget(c.first), c.second) << c.first;
}

TEST_F(ClockCommands, LevelReadsMovesAndIncrement) {
  struct Case {
    const char *line;
    int levelMoves, fischerInc, increment;
  } cases[] = {
      {"level 40 5 0", 40, 0, 0},
      {"level 0 2:30 12", 0, 10800, 12000},
      {"level -3 5 1", 0, 900, 1000},     // a negative move count means the whole game
      {"level 0 5 -4", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    nLevelMoves = 7;
    nFischerInc = 1800;
    nFixedTime = nDepthLimited = 1;
    Run(CommandLevel, c.line);
    EXPECT_EQ(nLevelMoves, c.levelMoves);
    EXPECT_EQ(nFischerInc, c.fischerInc);
    EXPECT_EQ(nIncrement, c.increment);
    EXPECT_EQ(nFixedTime, 0);
    EXPECT_EQ(nDepthLimited, 0);
  }
}

// A limit command without its number is refused and changes nothing; the
// time budget of an earlier time command was once read as seconds by a bare st.
TEST_F(ClockCommands, MissingOrNonNumericArgumentsAreRefused) {
  struct Case {
    void (*command)();
    const char *line;
  } cases[] = {
      {CommandSt, "st"},          {CommandSt, "st abc"},   {CommandSd, "sd"},
      {CommandSd, "sd x"},        {CommandTime, "time"},   {CommandTime, "time -"},
      {CommandLevel, "level"},    {CommandLevel, "level x 5 3"},
      {CommandLevel, "level 40"}, {CommandLevel, "level 40 x 0"},
      {CommandLevel, "level 40 5"},
  };
  Run(CommandLevel, "level 40 5 0");
  Run(CommandTime, "time 800");
  ASSERT_EQ(nThinkTime, 150);  // ms: 6000 ms after the margin over 40 moves
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStdout();
    Run(c.command, c.line);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error (number expected): " + std::string(szCommand) + "\n");
    EXPECT_EQ(nThinkTime, 150);
    EXPECT_EQ(nFixedTime, 0);          // no st turned the ms budget into seconds
    EXPECT_EQ(nDepthLimited, 0);
    EXPECT_EQ(nLevelMoves, 40);
    EXPECT_EQ(nFischerInc, 0);
    EXPECT_EQ(nPollMask, 0x1ffu);
  }
}

TEST_F(ClockCommands, StAndSdSetTheirLimit) {
  struct Case {
    void (*command)();
    const char *line;
    int thinkTime, depthLimit, fixed, depthLimited;
  } cases[] = {
      {CommandSt, "st 5", 5, 3, 1, 0},
      {CommandSt, "st -5", 0, 3, 1, 0},  // never a negative (endless) fixed time
      {CommandSt, "st 99999999999", INT_MAX / 1000, 3, 1, 0},
      {CommandSd, "sd 6", 1000, 6, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    nThinkTime = 1000;
    nDepthLimit = 3;
    nFixedTime = nDepthLimited = 0;
    nPollMask = 0x1fff;
    Run(c.command, c.line);
    EXPECT_EQ(nThinkTime, c.thinkTime);
    EXPECT_EQ(nDepthLimit, c.depthLimit);
    EXPECT_EQ(nFixedTime, c.fixed);
    EXPECT_EQ(nDepthLimited, c.depthLimited);
    EXPECT_EQ(nPollMask, 0x2fffu);
  }
}

TEST_F(ClockCommands, TimeKeepsTheFixedTimePerMove) {
  Run(CommandSt, "st 5");
  Run(CommandTime, "time 30000");
  EXPECT_EQ(nThinkTime, 5);  // still seconds, not a budget in ms
  EXPECT_EQ(nFixedTime, 1);
  EXPECT_EQ(nClockLeft, 298000);
  EXPECT_EQ(nPollMask, 0x2fffu);
}

TEST_F(ClockCommands, TimeWithoutClockChangesNothing) {
  nThinkTime = 1234;
  nPollMask = 0x1fff;
  Run(CommandTime, "time");
  EXPECT_EQ(nThinkTime, 1234);
  EXPECT_EQ(nPollMask, 0x1fffu);
}

// A time command while a level thinks (xboard sends one before the move that
// ends a ponder search) leaves the level's polls, which stop it near its node
// cap, and the next think at full strength is rid of them.
TEST_F(ClockCommands, ALevelKeepsItsPollsThroughATimeCommand) {
  const uint32_t levelInterval = PollMaskForNodes(LevelForElo(LEVEL_ELO_MIN).nodes) + 1;
  const int savedLimit = nLimitStrength, savedElo = nLevelElo;
  Move list[MAX_MOVES];
  InitAttackTables();
  SetStartPosition(GamePosition);
  nLimitStrength = 1;
  nLevelElo = LEVEL_ELO_MIN;
  StartThink(list);
  Run(CommandTime, "time 30000");
  EXPECT_GT(nPollMask + 1, levelInterval);
  EXPECT_TRUE(PollDue(levelInterval));

  nLimitStrength = 0;
  StartThink(list);
  EXPECT_FALSE(PollDue(levelInterval));
  nLimitStrength = savedLimit;
  nLevelElo = savedElo;
  nEngineMode = ENGINE_IDLE;
}

}  // namespace

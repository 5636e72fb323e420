// The clock and limit commands: budgets from the time command, the polling
// interval chosen for them, and what level/st/sd read from their lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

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
      {"level 40 5 0", 77, "time 30000", 298000, 0x7fff},     // last move before the control
      {"level 0 5 2", 0, "time 30000", 9250, 0x1fff},         // 1800 ms of the increment
      {nullptr, 0, "time 12000", 1966, 0x7ff},                // two minutes or less: 60 moves
      {nullptr, 0, "time 150", 0, 0x1ff},                     // less than the margin
      {nullptr, 0, "time 0", 0, 0x1ff},
      {nullptr, 0, "time -5", 0, 0x1ff},                      // a negative clock counts as empty
      {"level 0 5 3", 0, "time -5", 2700, 0xfff},             // ... leaving the increment share
      {nullptr, 0, "time 2147483647", (268435455 - 2000) / 40, 0x7fff},  // saturated clock
      {nullptr, 0, "time 99999999999", (268435455 - 2000) / 40, 0x7fff},
      {nullptr, 0, "time -2147483648", 0, 0x1ff},
      {"level 0 5 2147483647", 0, "time 30000", 90000000 + 7450, 0x7fff},  // saturated increment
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
    int levelMoves, fischerInc;
  } cases[] = {
      {"level 40 5 0", 40, 0},
      {"level 0 2:30 12", 0, 10800},
      {"level -3 5 1", 0, 900},     // a negative move count means the whole game
      {"level 0 5 -4", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    nLevelMoves = 7;
    nFischerInc = 1800;
    nFixedTime = nDepthLimited = 1;
    Run(CommandLevel, c.line);
    EXPECT_EQ(nLevelMoves, c.levelMoves);
    EXPECT_EQ(nFischerInc, c.fischerInc);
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

}  // namespace

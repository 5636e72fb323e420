// CheckTime: budget, hard limit, fixed time and depth, and the overrun
// allowed when the root score has dropped.
#include "search/search_fixture.h"

using TimeControlTest = SearchTest;

// Each row sets up the state and checks whether CheckTime lets the search go on. The rows come in
// near pairs around a limit: with root 40 and previous 60 the score fell by 20, which stretches
// the 1000 ms budget to 1500, so 1400 goes on and 1600 stops.
TEST_F(TimeControlTest, DecidesByModeBudgetAndScoreDrop) {
  const int N = SCORE_NONE;
  // goOn is the expected return value, true to keep searching. thinkTime is in seconds when fixed
  // is 1 (5 means 5000 ms) and in milliseconds otherwise; the clock, elapsed and ponder values are
  // milliseconds. The drop in a row's name is prev minus root, and savedPv is 0 when there is no
  // line to play.
  struct Case {
    const char *what;
    int mode, fixed, depthLimited;
    int thinkTime, clockLeft, inc;
    int elapsed, ponderTime;
    int failHigh, failLow;
    int root, prev, savedPv;
    bool goOn;
  };
  // Budget T = 1000 ms and 100 s on the clock (hard limit 50 s) unless stated.
  const Case cases[] = {
      {"pondering never stops", ENGINE_PONDERING, 0, 0, 1000, 0, 0, 900000, 0, 0, 0, -500, 40, 1, true},
      {"fixed 5 s, early", ENGINE_THINKING, 1, 0, 5, 100000, 0, 4800, 0, 0, 0, N, N, 1, true},
      {"fixed 5 s, inside the margin", ENGINE_THINKING, 1, 0, 5, 100000, 0, 4950, 0, 0, 0, N, N, 1, false},
      {"fixed 5 s, ponder time not deducted", ENGINE_THINKING, 1, 0, 5, 100000, 0, 5200, 3000, 0, 0, N, N, 1, false},
      {"fixed 0 s", ENGINE_THINKING, 1, 0, 0, 100000, 0, 0, 0, 0, 0, N, N, 1, false},
      {"depth limit ignores time", ENGINE_THINKING, 0, 1, 1000, 100000, 0, 90000, 0, 0, 0, 0, 50, 1, true},
      {"inside the budget", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 500, 0, 0, 0, 0, 50, 1, true},
      {"ponder time deducted", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1500, 1000, 0, 0, 0, 50, 1, true},
      {"fail high resolved first", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 8000, 0, 1, 0, 50, 40, 1, true},
      {"fail low resolved first", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 8000, 0, 0, 1, 50, 40, 1, true},
      {"but not past the hard limit", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 51000, 0, 1, 0, 50, 40, 1, false},
      {"hard limit with increment", ENGINE_THINKING, 0, 0, 1000, 100000, 4000, 51000, 0, 1, 0, 50, 40, 1, true},
      {"empty clock stops", ENGINE_THINKING, 0, 0, 1000, 0, 0, 300, 0, 1, 0, 50, 40, 1, false},
      {"no root move yet, a line to play", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1500, 0, 0, 0, N, 40, 1, false},
      {"no root move yet, nothing to play", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1500, 0, 0, 0, N, 40, 0, true},
      {"score went up", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1500, 0, 0, 0, 45, 40, 1, false},
      {"still above 200", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1500, 0, 0, 0, 240, 250, 1, false},
      {"drop 10", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1100, 0, 0, 0, 30, 40, 1, false},
      {"drop 20 at 150", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1100, 0, 0, 0, 150, 170, 1, false},
      {"drop 20 at 100", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1100, 0, 0, 0, 100, 120, 1, false},
      {"drop 20 at 40: 1.5 T", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1400, 0, 0, 0, 40, 60, 1, true},
      {"drop 20 at 40 past 1.5 T", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1600, 0, 0, 0, 40, 60, 1, false},
      {"drop 40 at 120: 1.5 T", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1400, 0, 0, 0, 120, 160, 1, true},
      {"drop 50 at -20: 2 T", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 1900, 0, 0, 0, -20, 30, 1, true},
      {"drop 50 at -20 past 2 T", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 2100, 0, 0, 0, -20, 30, 1, false},
      {"drop 80 at 150: 2 T", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 2100, 0, 0, 0, 150, 230, 1, false},
      {"drop 80 at 50: 4 T", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 3900, 0, 0, 0, 50, 130, 1, true},
      {"drop 150 at 150: 4 T", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 4100, 0, 0, 0, 150, 300, 1, false},
      {"drop 150 at 0: half the clock", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 40000, 0, 0, 0, 0, 150, 1, true},
      {"no previous score counts as a big drop", ENGINE_THINKING, 0, 0, 1000, 100000, 0, 3900, 0, 0, 0, 150, N, 1, true},
  };
  // Every field of the row is assigned on each pass, so no row inherits a flag or score from the
  // one before and rows can be added or reordered freely.
  for (const Case &c : cases) {
    nEngineMode = c.mode;
    nFixedTime = c.fixed;
    nDepthLimited = c.depthLimited;
    nThinkTime = c.thinkTime;
    nClockLeft = c.clockLeft;
    nFischerInc = c.inc;
    nPonderTime = c.ponderTime;
    State.nFailHighPending = c.failHigh;
    State.nRootFailLow = c.failLow;
    State.nRootScore = c.root;
    State.nPrevScore = c.prev;
    State.savedPv.count = c.savedPv;
    // Moving the start back fakes the elapsed time without sleeping. The real time until CheckTime
    // reads the clock is added on top, so a row that must go on needs some room below its limit:
    // 1400 against 1500 leaves 100 ms.
    nThinkStart = TickCount() - (uint32_t)c.elapsed;
    // EXPECT rather than ASSERT, so one failing row does not hide the rest; the row's text tells
    // which one failed.
    EXPECT_EQ(CheckTime(State), c.goOn) << c.what;
  }
}

// The increment arrives only after the move: however the score goes, the
// search stops before the clock it has now runs out, less the move overhead.
// The overhead also widens the margin of a fixed time per move.
TEST_F(TimeControlTest, NeverRunsPastTheClockLessTheOverhead) {
  // Marks the fixed-time rows, where no score is involved.
  const int N = SCORE_NONE;
  // clockTime is the clock as it stands now, and inc is added only after the move. In the first
  // rows 1000 ms less an overhead of 50 gives a ceiling of 950, so 940 goes on and 960 stops
  // although inc is 9000.
  struct Case {
    const char *what;
    int fixed, thinkTime, clockTime, clockLeft, inc, overhead;
    int elapsed, failHigh, root, prev;
    bool goOn;
  };
  // For a fixed 1 s with an overhead of 300 the limit is 1000 - 300 = 700 ms, hence 690 and 710.
  // With an overhead of 50, 890 still goes on. Several rows sit only 10 ms from their limit, so
  // keep slow work out of the loop between setting the start and the check.
  const Case cases[] = {
      {"1 s + 10 s, fail high pending", 0, 500, 1000, 0, 9000, 50, 940, 1, 50, 40, true},
      {"1 s + 10 s, fail high at the ceiling", 0, 500, 1000, 0, 9000, 50, 960, 1, 50, 40, false},
      {"1 s + 10 s, a big drop", 0, 500, 1000, 0, 9000, 50, 960, 0, -300, 40, false},
      {"a larger overhead", 0, 500, 1000, 0, 9000, 300, 710, 1, 50, 40, false},
      {"empty clock", 0, 0, 0, 0, 1800, 50, 1, 1, 50, 40, false},
      {"ordinary clock: half of it", 0, 1000, 100000, 98000, 0, 50, 48900, 1, 50, 40, true},
      {"fixed 1 s, the overhead above the margin", 1, 1, 100000, 98000, 0, 300, 710, 0, N, N, false},
      {"fixed 1 s, inside the overhead", 1, 1, 100000, 98000, 0, 300, 690, 0, N, N, true},
      {"fixed 1 s, the margin above the overhead", 1, 1, 100000, 98000, 0, 50, 890, 0, N, N, true},
  };
  for (const Case &c : cases) {
    nEngineMode = ENGINE_THINKING;
    nFixedTime = c.fixed;
    nDepthLimited = 0;
    nMoveTimeMs = 0;
    nThinkTime = c.thinkTime;
    nClockTime = c.clockTime;
    nClockLeft = c.clockLeft;
    nFischerInc = c.inc;
    nMoveOverhead = c.overhead;
    nPonderTime = 0;
    State.nFailHighPending = c.failHigh;
    State.nRootFailLow = 0;
    State.nRootScore = c.root;
    State.nPrevScore = c.prev;
    State.savedPv.count = 1;
    // Set last, after all other assignments, to keep the unplanned extra time as small as
    // possible.
    nThinkStart = TickCount() - (uint32_t)c.elapsed;
    EXPECT_EQ(CheckTime(State), c.goOn) << c.what;
  }
  // The last row leaves a clock of 100000 and an overhead of 50 behind. Both are put back here so
  // that they do not carry over into later checks; a failed EXPECT does not return, so these lines
  // still run.
  nClockTime = CLOCK_UNKNOWN;
  nMoveOverhead = DEFAULT_MOVE_OVERHEAD_MS;
}

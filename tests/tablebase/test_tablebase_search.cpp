// The search scoring five-piece-or-fewer nodes from the tablebases.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "board/board.h"
#include "memory/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "search/threads.h"
#include "shell/shell.h"
#include "tablebase/tablebase.h"

namespace {

// The search record these tests work on.
SearchState &State = *new SearchState();

class TablebaseSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitAttackTables();
    if (!HashTable) {
      nHashEntries = 1u << 16;
      ASSERT_TRUE(AllocateHashTables());
    }
  }

  void SetUp() override {
    // Never polls: the test's stdin is no interface. Tablebases stay off
    // until a test asks for them.
    PrepareFixedDepthSearch(State);
    nLog = 0;
    nKibitz = 0;
  }

  void TearDown() override { ShutdownTablebases(); }

  static void UseTablebases(bool on) {
    snprintf(szEgtbFolder, sizeof szEgtbFolder, "%s", on ? "/usr/share/gaviotatb/gtb4" : "");
    nEgtbCompression = 4;
    InitTablebases();
    // Debian ships no five-piece files, so the self-test leaves them off; the
    // three-piece files still answer every position of these tests.
    nEgtbAvailable = on ? 1 : 0;
  }

  // Iterative deepening on fen to depth, from fresh tables; the last score.
  static int Search(const char *fen, int depth) {
    int moveNumber = 0;
    EXPECT_EQ(ReadFen(fen, GamePosition, &moveNumber), 0) << fen;
    ClearHashTables(1);
    ClearHistory(State);
    ClearKillers(State);
    return SearchToDepth(State, depth);
  }
};

TEST_F(TablebaseSearchTest, MateDistanceCountsFromTheRoot) {
  // The root itself is never probed: its score comes from the children's
  // tablebase answers, each one ply further from the root.
  struct { const char *fen; int score; bool searchSeesIt; } cases[] = {
      {"7k/8/6K1/8/8/8/Q7/8 w - - 0 1", 32767 - 1, true},    // Qa8 mates
      {"7k/8/6K1/8/8/8/8/Q7 b - - 0 1", 2 - 32767, true},    // Kg8 Qa8 mate
      {"k7/8/8/1K6/8/8/8/7R w - - 0 1", 32767 - 3, true},    // mate in two
      {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", 32767 - 13, false}, // mate in seven
      {"8/8/8/8/8/8/3kP3/7K b - - 0 1", 0, true},            // Kxe2
  };
  for (auto &c : cases) {
    UseTablebases(true);
    EXPECT_EQ(Search(c.fen, 2), c.score) << c.fen;
    EXPECT_GT(State.nTbHits, 0u) << c.fen;   // what the info line reports as tbhits
    if (c.searchSeesIt) {
      // The plain search, deep enough, agrees on the short ones.
      UseTablebases(false);
      EXPECT_EQ(Search(c.fen, 5), c.score) << c.fen;
    }
  }
}

// The helpers' probes count towards the think's tablebase hits as their
// nodes count towards its nodes.
TEST_F(TablebaseSearchTest, HelperProbesCountAsTablebaseHits) {
  UseTablebases(true);
  int moveNumber = 0;
  ASSERT_EQ(ReadFen("8/8/8/4k3/8/8/8/3QK3 w - - 0 1", GamePosition, &moveNumber), 0);
  ClearHashTables(1);
  nPollMask = 0xff;  // the helpers publish their counts at their polls
  StartHelpers(2);
  const auto start = std::chrono::steady_clock::now();
  while (HelperTbHits() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  StopHelpers();
  EXPECT_GT(HelperTbHits(), 0u);
  State.nTbHits = 7;
  EXPECT_EQ(SearchedTbHits(State), 7 + HelperTbHits());
}

}  // namespace

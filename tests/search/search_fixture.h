// Shared set-up for the search tests: tables built once, positions read from
// FEN into the game, and the search state the think cycle would prepare.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "search/hash.h"
#include "search/search.h"
#include "shell/platform.h"
#include "shell/shell.h"
#include "support/test_env.h"
#include "tablebase/tablebase.h"

// Search depth for the deeper tests: shallower in the slow sanitizer run.
inline int QuickTestDepth() { return QuickTests() ? 6 : 9; }

class SearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitAttackTables();
    if (!HashTable) {
      nHashEntries = 1u << 16;
      ASSERT_TRUE(AllocateHashTables());
    }
  }

  void SetUp() override {
    ClearHashTables(1);
    ClearHistory();
    ClearKillers();
    nLog = 0;
    nPost = 0;
    nKibitz = 0;
    nOpponentComputer = 0;
    nEgtbAvailable = 0;
    nEngineMode = ENGINE_THINKING;
    nEngineCommand = COMMAND_NONE;
    nFixedTime = 0;
    nDepthLimited = 1;
    nDepthLimit = SEARCH_MAX_PLY;
    // Never poll: the test's own standard input is not an interface.
    nPollMask = 0xffffffffu;
    SetupSignature = 0;
    RootSearch = Search;
    std::memset(GameHistory, 0, sizeof(GameHistory));
    nGameMove = 0;
  }

  void TearDown() override { RootSearch = Search; }

 public:
  // Makes fen the game's position, with signature and check flag.
  static void SetGame(const char *fen) {
    int moveNumber = 0;
    ASSERT_EQ(ReadFen(fen, GamePosition, &moveNumber), 0) << fen;
  }

  // The search's own copy of the game, as SearchIteration prepares it.
  static void CopyGameToSearch() {
    SearchPosition = GamePosition;
    std::memcpy(SearchHistory, GameHistory, sizeof(GameHistory));
    nSearchHistoryCount = nGameMove;
    nPly = 0;
    nExtensions = 0;
    nQuiescencePly = 0;
  }

  // Iterative deepening to depth as the think cycle runs it; returns the last score.
  static int Think(int depth) {
    nNodes = 0;
    nPonderTime = 0;
    nThinkStart = TickCount();
    nRootScore = nPrevScore = SCORE_NONE;
    int score = 0;
    for (nIterDepth = 1; nIterDepth <= depth; nIterDepth++) {
      score = SearchIteration();
      if (CurrentPv.count == 0 && SavedPv.count == 0) break;
    }
    return score;
  }

  static Move MakeTestMove(int from, int to, int flags = 0) {
    Move m;
    std::memset(&m, 0, sizeof(m));
    m.nFrom = (uint8_t)from;
    m.nTo = (uint8_t)to;
    m.nFlags = (uint16_t)flags;
    return m;
  }

  static std::string Text(const Move &m) {
    char buf[16];
    MoveText(buf, m, 0);
    return buf;
  }
};

// Shared set-up for the search tests: tables built once, positions read from
// FEN into the game, and the search state the think cycle would prepare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "memory/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "shell/shell.h"
#include "support/test_env.h"
#include "tablebase/tablebase.h"

// The search record every search test works on (the think cycle keeps its own).
inline SearchState &State = *new SearchState();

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
    // Never polls: the test's own standard input is not an interface.
    PrepareFixedDepthSearch(State);
    nLog = 0;
    nKibitz = 0;
    nOpponentComputer = 0;
    RootSearch = Search;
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
    State.position = GamePosition;
    const int count = nGameMove < SEARCH_GAME_TAIL ? nGameMove : SEARCH_GAME_TAIL;
    std::copy(GameHistory.begin() + (nGameMove - count), GameHistory.begin() + nGameMove, State.history);
    State.nHistoryCount = count;
    State.nPly = 0;
    State.nExtensions = 0;
    State.nQuiescencePly = 0;
  }

  // Iterative deepening to depth as the think cycle runs it; returns the last score.
  static int Think(int depth) { return SearchToDepth(State, depth); }

  // A finished depth-7 iteration of 400000 nodes with the line e2e4 e7e5 g1f3,
  // as the report tests print it.
  static void SetSampleLine() {
    State.nIterDepth = 7;
    State.nNodes = 400000;
    State.currentPv.count = 3;
    State.currentPv.moves[0] = MakeTestMove(52, 36);   // e2e4
    State.currentPv.moves[1] = MakeTestMove(12, 28);   // e7e5
    State.currentPv.moves[2] = MakeTestMove(62, 45);   // g1f3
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

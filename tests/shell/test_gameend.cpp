// Draw claims in the game: repetition over the recorded history, the
// fifty-move counter and insufficient material, and the order of the claims.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace {

const char *const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class GameEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }
  void SetUp() override {
    nLog = 0;
    for (Move &m : GameHistory) m = Move{};
    nGameMove = 0;
  }
  static void SetPosition(const char *fen) {
    for (Move &m : GameHistory) m = Move{};
    nGameMove = 0;
    ASSERT_EQ(ReadFen(fen, GamePosition, nullptr), 0) << fen;
  }
  // Plays one move on the game's position and records it, as the shell does.
  static void Play(const std::string &text) {
    Move list[MAX_MOVES];
    int count = GenerateMoves(GamePosition, list, 0);
    int index = MatchMoveText(list, count, text.c_str());
    ASSERT_GE(index, 0) << text;
    Move move = list[index];
    MakeMove(move, GamePosition);
    AppendGameHistory(move);
  }
  // Index of the first move after which a repetition is seen, or -1.
  static int FirstRepetition(const char *fen, const std::string &moves) {
    SetPosition(fen);
    std::istringstream in(moves);
    std::string text;
    for (int i = 0; in >> text; ++i) {
      Play(text);
      if (IsRepetition(GamePosition.sigPosition)) return i;
    }
    return -1;
  }
};

TEST_F(GameEnd, RepetitionNeedsThreeRecordedOccurrences) {
  const std::string shuffle = "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8";
  // The start position has occurred three times after move 7 but has no
  // record of its own; the position after Nf3 is the first seen three times.
  EXPECT_EQ(FirstRepetition(START, shuffle), 8);
  // Same shuffle in an endgame, where the side to move alone tells positions apart.
  EXPECT_EQ(FirstRepetition("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1",
                            "g1f3 e8d8 f3g1 d8e8 g1f3 e8d8 f3g1 d8e8 g1f3"), 8);
  // No repeated position at all.
  EXPECT_EQ(FirstRepetition(START, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"), -1);
}

TEST_F(GameEnd, ClearedRecordEndsTheScan) {
  SetPosition(START);
  for (const char *m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}) Play(m);
  ASSERT_TRUE(IsRepetition(GamePosition.sigPosition));
  GameHistory[2] = Move{};  // a taken-back record between the occurrences
  EXPECT_FALSE(IsRepetition(GamePosition.sigPosition));
}

// A game of any length is recorded whole, and its fifty-move counter stays
// within what a move's undo record holds, so undo gives back what it was.
TEST_F(GameEnd, ALongGameKeepsEveryRecordAndACounterUndoCanRestore) {
  const char *const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  const int halfMoves = 70001;  // the counter would pass 65535
  SetPosition(START);
  for (int i = 0; i < halfMoves; i++) Play(shuffle[i % 4]);
  ASSERT_EQ(nGameMove, halfMoves);
  EXPECT_EQ(GamePosition.nFifty, GAME_FIFTY_LIMIT);
  EXPECT_TRUE(IsRepetition(GamePosition.sigPosition));
  for (int undo = 0; undo < 2; undo++) {
    UnmakeMove(GameHistory[nGameMove - 1], GamePosition);
    DropLastGameRecord();
    EXPECT_EQ(GamePosition.nFifty, GAME_FIFTY_LIMIT);
  }
  EXPECT_EQ(GamePosition.sigPosition, GameHistory[nGameMove - 1].sigAfter);
}

TEST_F(GameEnd, InsufficientMaterial) {
  struct Case {
    const char *fen;
    int expected;
  } cases[] = {
      {"8/8/8/4k3/8/8/8/4KB2 w - - 0 1", 1},   // bishop alone
      {"8/8/8/4k3/8/8/8/4KN2 w - - 0 1", 1},   // knight alone
      {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", 1},   // either colour
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", 0},    // bare kings are not claimed
      {"8/8/8/3nk3/8/8/8/4KB2 w - - 0 1", 0},  // bishop against knight
      {"8/8/8/4k3/8/8/8/3NKN2 w - - 0 1", 0},  // two knights
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", 0},
      {"8/8/8/4k3/8/8/8/4KR2 w - - 0 1", 0},
      {"8/8/8/4k3/8/8/8/3QKB2 w - - 0 1", 0},
  };
  for (const Case &c : cases) {
    SetPosition(c.fen);
    EXPECT_EQ(IsInsufficientMaterial(GamePosition), c.expected) << c.fen;
  }
}

TEST_F(GameEnd, ClaimAfterMoveInOrder) {
  struct Case {
    const char *fen;
    const char *move;
    const char *line;  // expected output, empty for no claim
  } cases[] = {
      {"8/8/8/4k3/8/8/3n4/4KB2 w - - 0 1", "e1d2", "1/2-1/2 {Draw by Insufficient Material}\n"},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 99 80", "a1a2", "1/2-1/2 {Draw by 50-move rule}\n"},
      {"8/8/8/4k3/8/8/8/4KB2 w - - 99 80", "f1e2", "1/2-1/2 {Draw by 50-move rule}\n"},  // before material
      {"8/8/8/4k3/8/8/8/R3K3 w - - 98 80", "a1a2", ""},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 99 80", "e1d1", "1/2-1/2 {Draw by 50-move rule}\n"},
      {START, "e2e4", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    SetPosition(c.fen);
    Play(c.move);
    testing::internal::CaptureStdout();
    int claimed = ClaimDraw();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(claimed, c.line[0] ? 1 : 0);
  }
}

TEST_F(GameEnd, RepetitionClaimedBeforeFiftyMoves) {
  SetPosition("8/8/8/4k3/8/8/8/R3K3 w - - 92 80");
  for (const char *m : {"a1a2", "e5e6", "a2a1", "e6e5", "a1a2", "e5e6", "a2a1", "e6e5"}) Play(m);
  EXPECT_EQ(GamePosition.nFifty, 100);
  Play("a1a2");
  testing::internal::CaptureStdout();
  EXPECT_EQ(ClaimDraw(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1/2-1/2 {Draw by Repetition}\n");
}

}  // namespace

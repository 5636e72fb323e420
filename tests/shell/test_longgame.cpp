// A game that fills the history: 1024 half-moves of knight shuffles in force
// mode (the engine claims the repetitions and fifty-move draws and goes on),
// then moves, go and analyze at the limit must get clear replies, and the
// engine must still answer and agree with the referee on the position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "support/engine_process.h"

namespace {

const char *const KNIGHT_SHUFFLE[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};

class LongGame : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAttackTables();
    SetStartPosition(pos_);
    for (const char *line : {"xboard", "new", "force", "sd 3"}) engine_.Send(line);
  }

  void Play(const std::string &text) {
    Move moves[MAX_MOVES];
    int n = GenerateMoves(pos_, moves, 0);
    int i = MatchMoveText(moves, n, text.c_str());
    ASSERT_GE(i, 0) << text << " is not legal for the referee";
    MakeMove(moves[i], pos_);
    history_.push_back(moves[i]);
  }

  void Undo() {
    UnmakeMove(history_.back(), pos_);
    history_.pop_back();
  }

  // The engine answers perft 1 with the referee's count and shows its FEN.
  void ExpectInStep(const std::string &where) {
    engine_.Send("perft 1");
    std::string line = engine_.WaitForPrefix("perft 1 = ", 20000);
    ASSERT_NE(line, "") << "no answer " << where;
    Move moves[MAX_MOVES];
    EXPECT_EQ(atoi(line.c_str() + 10), GenerateMoves(pos_, moves, 0)) << where;
    engine_.Send("eval");
    line = engine_.WaitForPrefix("static evaluation of ", 20000);
    ASSERT_NE(line, "") << "no answer to eval " << where;
    char fen[128];
    EXPECT_EQ(line.substr(21, line.find(" = ") - 21), WriteFen(pos_, fen)) << where;
  }

  // Plays the shuffle up to a full history, probing along the way.
  void FillHistory() {
    for (int i = 0; i < MAX_GAME_MOVES; i++) {
      std::string move = KNIGHT_SHUFFLE[i % 4];
      engine_.Send(move);
      Play(move);
      if (i % 256 == 255) ExpectInStep("after " + std::to_string(i + 1) + " half-moves");
    }
  }

  EngineProcess engine_{"", "hashsize=1\n"};
  Position pos_;
  std::vector<Move> history_;
};

}  // namespace

TEST_F(LongGame, MoveBeyondTheHistoryIsRefusedAndTheEngineGoesOn) {
  FillHistory();
  engine_.Send(KNIGHT_SHUFFLE[0]);
  EXPECT_NE(engine_.WaitFor("Illegal move (game too long): g1f3", 20000), "");
  ExpectInStep("after the refused move");

  engine_.Send("go");
  EXPECT_NE(engine_.WaitFor("game too long", 20000), "") << "go at a full history gets no clear reply";
  ExpectInStep("after go at a full history");

  // Analysis copies the full history into the search and adds its own plies.
  engine_.Send("analyze");
  engine_.Collect(1500);
  engine_.Send("exit");
  engine_.Send("force");
  ExpectInStep("after analysing at a full history");

  engine_.Send("quit");
  EXPECT_EQ(engine_.Wait(10000), 0);
}

TEST_F(LongGame, EngineMovesIntoTheLastSlotThenRefusesTheNext) {
  FillHistory();
  engine_.Send("undo");
  Undo();
  ExpectInStep("after undo at a full history");

  // One slot left: the engine searches with a nearly full history and plays.
  engine_.Send("hard");  // no room to ponder: it must not try
  engine_.Send("go");
  std::string move = engine_.WaitForPrefix("move ", 30000);
  ASSERT_NE(move, "") << "no move with one slot left";
  Play(move.substr(5));
  ExpectInStep("after the engine's last move");

  // The opponent's reply would be half-move 1025.
  Move moves[MAX_MOVES];
  ASSERT_GT(GenerateMoves(pos_, moves, 0), 0);
  char text[16];
  std::string reply = MoveText(text, moves[0], 0);
  engine_.Send(reply);
  EXPECT_NE(engine_.WaitFor("Illegal move (game too long): " + reply, 20000), "");
  ExpectInStep("after the refused reply");

  engine_.Send("quit");
  EXPECT_EQ(engine_.Wait(10000), 0);
}

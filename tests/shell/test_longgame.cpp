// Games far longer than the history's first reserve of 1024 half-moves, in
// both protocols: 3000 half-moves of knight shuffles (under xboard the engine
// claims the repetitions and fifty-move draws and goes on), then e2e4, so that
// Black is to move. The engine must play for Black and agree with the referee
// on the position all along; under xboard undo takes the whole game back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "support/engine_process.h"

namespace {

constexpr int LONG_GAME = 3000;  // half-moves of shuffling before e2e4
const char *const KNIGHT_SHUFFLE[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};

class LongGame : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAttackTables();
    SetStartPosition(pos_);
  }

  // The referee plays text; a text that is no legal move fails the test.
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
    // The position, with its real counters: every shuffle counts towards the
    // fifty moves, and e2e4 resets the count.
    char fen[128];
    std::string expected = WriteFen(pos_, fen);
    expected = expected.substr(0, expected.size() - 4) + " " + std::to_string(pos_.nFifty) + " " +
               std::to_string(history_.size() / 2 + 1);
    EXPECT_EQ(line.substr(21, line.find(" = ") - 21), expected) << where;
  }

  EngineProcess engine_{"", "hashsize=1\n"};
  Position pos_;
  std::vector<Move> history_;
};

TEST_F(LongGame, XboardPlaysTheSideToMoveAndUndoesTheWholeGame) {
  for (const char *line : {"xboard", "new", "force", "sd 3"}) engine_.Send(line);
  for (int i = 0; i < LONG_GAME; i++) {
    engine_.Send(KNIGHT_SHUFFLE[i % 4]);
    Play(KNIGHT_SHUFFLE[i % 4]);
    // Now and then, which also reads the claims before the pipe fills.
    if (i % 256 == 255) ExpectInStep("after " + std::to_string(i + 1) + " half-moves");
  }
  engine_.Send("e2e4");
  Play("e2e4");
  ExpectInStep("after e2e4");

  engine_.Send("go");
  std::string move = engine_.WaitForPrefix("move ", 30000);
  ASSERT_NE(move, "") << "no move for Black";
  Play(move.substr(5));
  ExpectInStep("after the engine's move");

  // Every move is kept for undo, back to the start position.
  for (int i = 1; !history_.empty(); i++) {
    engine_.Send("undo");
    Undo();
    if (i % 1000 == 0) ExpectInStep("after " + std::to_string(i) + " undos");
  }
  ExpectInStep("after undoing the whole game");
  engine_.Send("undo");
  EXPECT_NE(engine_.WaitFor("No moves to undo!", 10000), "");
  engine_.Send("quit");
  EXPECT_EQ(engine_.Wait(10000), 0);
}

TEST_F(LongGame, UciPositionLineIsPlayedForTheSideToMove) {
  engine_.Send("uci");
  ASSERT_NE(engine_.WaitFor("uciok", 10000), "");
  std::string line = "position startpos moves";
  for (int i = 0; i < LONG_GAME; i++) {
    line += std::string(" ") + KNIGHT_SHUFFLE[i % 4];
    Play(KNIGHT_SHUFFLE[i % 4]);
  }
  line += " e2e4";
  Play("e2e4");
  ASSERT_GT(line.size(), 15000u);
  engine_.Send(line);
  engine_.Send("go depth 3");
  std::vector<std::string> lines;
  std::string reply;
  while (engine_.ReadLine(reply, 30000)) {
    lines.push_back(reply);
    if (reply.rfind("bestmove ", 0) == 0) break;
  }
  ASSERT_FALSE(lines.empty());
  const std::string &last = lines.back();
  ASSERT_EQ(last.rfind("bestmove ", 0), 0u) << last;
  for (const std::string &l : lines) EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;
  Play(last.substr(9, last.find(' ', 9) - 9));
  EXPECT_EQ(pos_.nSideToMove, 0);  // the move was Black's
  engine_.Send("quit");
  EXPECT_EQ(engine_.Wait(10000), 0);
}

}  // namespace

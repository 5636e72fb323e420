// Chess960 under xboard: variant fischerandom, setboard in both castling
// forms, castling as xboard 4.9 sends and expects it (O-O, O-O-O; the king
// taking its rook is read too), and new going back to standard chess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell_fixture.h"

using shelltest::Contains;
using shelltest::Engine;
using shelltest::START_FEN;

namespace {

// Black to move may castle either way: king b8, rooks a8 and h8.
const std::string BOTH_WINGS = "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b HAha - 0 1";

TEST(Chess960, VariantIsAnnouncedAndCastlingReadInEveryForm) {
  Engine engine;
  std::vector<std::string> features = engine.Ask("protover 2");
  EXPECT_TRUE(Contains(features, "feature variants=\"normal,fischerandom\""));
  engine.Send("new");
  engine.Send("force");
  // Standard chess refuses a Chess960 castling field.
  EXPECT_TRUE(Contains(engine.Ask("setboard " + BOTH_WINGS), "Error parsing FEN"));
  engine.Send("variant fischerandom");
  engine.Send("force");
  struct Case {
    const char *fen, *move, *after;
  };
  static const Case CASES[] = {
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b HAha - 0 1", "O-O", "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HA - 0 0"},
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b HAha - 0 1", "O-O-O", "2kr3r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HA - 0 0"},
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b KQkq - 0 1", "b8h8", "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQ - 0 0"},
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b KQkq - 0 1", "0-0-0", "2kr3r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQ - 0 0"},
  };
  for (const Case &c : CASES) {
    EXPECT_TRUE(engine.Ask(std::string("setboard ") + c.fen).empty()) << c.fen;
    EXPECT_TRUE(engine.Ask(c.move).empty()) << c.move;
    EXPECT_EQ(engine.Fen(), c.after) << c.fen << " " << c.move;
  }
  // Castling that is not legal gets the illegal-move reply, by any name.
  engine.Send("setboard rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b Hh - 0 1");
  EXPECT_EQ(engine.Ask("O-O-O"), std::vector<std::string>{"Illegal move: O-O-O"});
  EXPECT_EQ(engine.Ask("b8a8"), std::vector<std::string>{"Illegal move: b8a8"});
  engine.Send("setboard rkn4r/pppppppp/8/8/8/8/PPPPPPPP/RKN4R b HAha - 0 1");
  EXPECT_EQ(engine.Ask("O-O-O"), std::vector<std::string>{"Illegal move: O-O-O"});  // the knight is in the way
  // perft and divide in a Chess960 position.
  engine.Send("setboard bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
  EXPECT_TRUE(Contains(engine.Ask("perft 3"), "perft 3 = 12189 in time"));
  EXPECT_TRUE(Contains(engine.Ask("divide 2"), "perft 2 = 528 in time"));
  // new goes back to standard chess.
  engine.Send("new");
  EXPECT_EQ(engine.Fen(), START_FEN);
  EXPECT_TRUE(Contains(engine.Ask("setboard " + BOTH_WINGS), "Error parsing FEN"));
  EXPECT_EQ(engine.Ask("O-O"), std::vector<std::string>{"< Illegal move/command:O-O"});
}

TEST(Chess960, TheEnginesCastlingIsSentAsOO) {
  Engine engine;
  engine.Send("new");
  engine.Send("variant fischerandom");
  engine.Send("force");
  // Castling, the king staying on g1, is White's only legal move.
  engine.Send("setboard k4r2/8/8/8/8/7p/7P/6KR w H - 0 1");
  engine.Send("sd 2");
  engine.Send("go");
  EXPECT_NE(engine.Process().WaitFor("move O-O", 20000), "");
  EXPECT_EQ(engine.Fen(), "k4r2/8/8/8/8/7p/7P/5RK1 b - - 0 0");
}

}  // namespace

// Commands that set up, change and inspect the game: setboard, moves, undo,
// white/black, perft, eval, and input that is too long or too much.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "shell/shell_fixture.h"

using shelltest::Contains;
using shelltest::CountContaining;
using shelltest::Engine;
using shelltest::START_FEN;

namespace {

const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0";

TEST(Setboard, ShortLinesAndBadFenLeaveTheStartPosition) {
  struct Case {
    const char *line;
    std::vector<std::string> reply;
  } cases[] = {
      {"setboard", {"Invalid command: setboard"}},
      {"loadfen 1", {"Invalid command: loadfen"}},
      {"setboard 8/8/8/8/8/8/8/8 w - -", {"Error parsing FEN 8/8/8/8/8/8/8/8 w - -", "", "starting new game"}},
      {"loadfen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x", {"Error parsing FEN rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x", "", "starting new game"}},
      {"setboard 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", {"Error parsing FEN 4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", "", "starting new game"}},
      // Seven ranks would put the white king on e2.
      {"setboard 4k3/8/8/8/8/8/4K3 w - - 0 1", {"Error parsing FEN 4k3/8/8/8/8/8/4K3 w - - 0 1", "", "starting new game"}},
  };
  Engine engine;
  for (const Case &c : cases) {
    engine.Send("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    std::vector<std::string> reply = engine.Ask(c.line);
    EXPECT_EQ(reply, c.reply) << c.line;
    // Too short a line changes nothing; a bad FEN starts a new game.
    bool tooShort = c.reply.size() == 1;
    EXPECT_EQ(engine.Fen(), tooShort ? "4k3/8/8/8/8/8/8/4K2R w K - 0 0" : START_FEN) << c.line;
  }
}

TEST(Setboard, GoodFenIsSetUpInForceMode) {
  Engine engine;
  engine.Send("new");  // the engine plays Black
  std::string fen = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
  EXPECT_TRUE(engine.Ask("loadfen " + fen).empty());
  EXPECT_EQ(engine.Fen(), "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 0");
  // Black is to move, but setboard left force mode: no think starts.
  EXPECT_FALSE(Contains(engine.Process().Collect(300), "move "));
}

TEST(Moves, MatchLegalMovesIgnoringCaseAndNeedThePromotionLetter) {
  const std::string fen = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
  const std::string unchanged = "4k3/P7/8/8/8/8/8/4K3 w - - 0 0";
  // A word written as a coordinate move is refused in xboard's form, which
  // makes the interface take the move back; any other word as before.
  struct Case {
    const char *word;
    std::string fen;  // empty: refused as illegal
    std::vector<std::string> claim;
    const char *refusal = "Illegal move: ";
  } cases[] = {
      {"a7a8q", "Q3k3/8/8/8/8/8/8/4K3 b - - 0 0", {}},
      {"a7a8Q", "Q3k3/8/8/8/8/8/8/4K3 b - - 0 0", {}},
      {"A7A8R", "R3k3/8/8/8/8/8/8/4K3 b - - 0 0", {}},
      {"a7a8n", "N3k3/8/8/8/8/8/8/4K3 b - - 0 0", {"1/2-1/2 {Draw by Insufficient Material}"}},
      {"e1d2", "4k3/P7/8/8/8/8/3K4/8 b - - 0 0", {}},
      {"a7a8", "", {}},
      {"e1e3", "", {}},
      {"a7a8k", "", {}},
      {"e8d8", "", {}},
      {"E1E3", "", {}},
      {"draw", "", {}, "< Illegal move/command:"},
      {"e1", "", {}, "< Illegal move/command:"},
      {"e1e3x", "", {}, "< Illegal move/command:"},
      {"e1e9", "", {}, "< Illegal move/command:"},
      // Only the whole word is a move: a legal move with more after it is none.
      {"e1d2x", "", {}, "< Illegal move/command:"},
      {"e1d2d3", "", {}, "< Illegal move/command:"},
      {"e1d2q", "", {}},
      {"a7a8qq", "", {}, "< Illegal move/command:"},
  };
  Engine engine;
  for (const Case &c : cases) {
    engine.Send("setboard " + fen);
    std::vector<std::string> reply = engine.Ask(c.word);
    if (c.fen.empty()) {
      EXPECT_EQ(reply, std::vector<std::string>{std::string(c.refusal) + c.word});
      EXPECT_EQ(engine.Fen(), unchanged) << c.word;
    } else {
      EXPECT_EQ(reply, c.claim) << c.word;
      EXPECT_EQ(engine.Fen(), c.fen) << c.word;
    }
  }
}

TEST(Moves, UndoTakesBackOneHalfMoveAtATime) {
  Engine engine;
  for (const char *line : {"new", "force", "e2e4", "e7e5", "undo"}) engine.Send(line);
  EXPECT_EQ(engine.Fen(), AFTER_E4);
  engine.Send("undo");
  EXPECT_EQ(engine.Fen(), START_FEN);
  EXPECT_EQ(engine.Ask("undo"), std::vector<std::string>{"No moves to undo!"});

  // A set-up position is where the game starts: nothing before it to undo.
  engine.Send("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  engine.Send("h1h8");
  engine.Send("undo");
  EXPECT_EQ(engine.Ask("undo"), std::vector<std::string>{"No moves to undo!"});
  EXPECT_EQ(engine.Fen(), "4k3/8/8/8/8/8/8/4K2R w K - 0 0");
}

TEST(SideToMove, WhiteAndBlackFlipTheTurnButNeverIntoAnIllegalPosition) {
  struct Case {
    const char *fen;
    const char *command;
    std::string reply;  // empty: accepted
    const char *after;
  } cases[] = {
      // The en-passant chance belonged to the side that no longer moves.
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "white", "",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 0"},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "black", "", "4k3/8/8/8/8/8/8/4K2R b K - 0 0"},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "white", "", "4k3/8/8/8/8/8/8/4K2R w K - 0 0"},
      // Black in check with White to move next would let White take the king.
      {"4k3/8/8/8/8/8/4R3/4K3 b - - 0 1", "white",
       "Error (the side not to move would be in check): white", "4k3/8/8/8/8/8/4R3/4K3 b - - 0 0"},
  };
  for (const Case &c : cases) {
    Engine engine;
    engine.Send(std::string("setboard ") + c.fen);
    std::vector<std::string> reply = engine.Ask(c.command);
    if (c.reply.empty()) {
      EXPECT_TRUE(reply.empty()) << c.fen;
    } else {
      EXPECT_EQ(reply, std::vector<std::string>{c.reply}) << c.fen;
    }
    // The engine plays the other side (or, refused, stays in force mode): no move comes.
    EXPECT_EQ(engine.Fen(), c.after) << c.fen;
    EXPECT_FALSE(Contains(engine.Process().Collect(200), "move ")) << c.fen;
  }
}

TEST(Perft, CountsAndDivideLinesAndRefusesDepthsOutOfRange) {
  Engine engine;
  std::vector<std::string> lines = engine.Ask("perft 3");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("perft 3 = 8902 in time ", 0), 0u) << lines[0];

  lines = engine.Ask("divide 2");
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(CountContaining(lines, " = 20 nodes"), 20);
  EXPECT_TRUE(Contains(lines, "    e2 to e4 = 20 nodes"));
  EXPECT_EQ(lines[20].rfind("perft 2 = 400 in time ", 0), 0u) << lines[20];

  for (const char *line : {"perft", "perft 0", "perft 11", "perft -2", "perft three", "perft 2x",
                           "divide 99", "perft 99999999999"}) {
    std::string word = std::string(line).substr(0, std::string(line).find(' '));
    EXPECT_EQ(engine.Ask(line),
              std::vector<std::string>{"Error (depth must be 1 to 10): " + word})
        << line;
  }
}

TEST(Eval, PrintsTheScoreThenWhitesScoreWithFenAndSignature) {
  Engine engine;
  engine.Send("setboard " + AFTER_E4.substr(0, AFTER_E4.size() - 4) + " 0 1");
  engine.Send("eval");
  std::string score = engine.Process().WaitForPrefix("score = ", 10000);
  std::string line = engine.Process().WaitForPrefix("static evaluation of ", 10000);
  std::smatch m;
  std::regex pattern("static evaluation of (.*) = (-?[0-9]+), sig = ([0-9A-F]{16})");
  ASSERT_TRUE(std::regex_match(line, m, pattern)) << line;
  EXPECT_EQ(m[1].str(), AFTER_E4.substr(0, AFTER_E4.size() - 4) + " 0 1");
  // Black is to move: the first score is Black's, the second White's.
  EXPECT_EQ(std::stoi(score.substr(8)), -std::stoi(m[2].str()));
  EXPECT_NE(m[3].str(), "0000000000000000");
}

// eval's FEN carries the game's own counters: the fifty-move count and the
// full-move number, from the set-up position on through the moves and undos.
TEST(Eval, FenCarriesTheGamesCounters) {
  struct Case {
    std::vector<std::string> lines;  // sent after new and force
    const char *counters;
  } cases[] = {
      {{}, "0 1"},
      {{"e2e4"}, "0 1"},
      {{"e2e4", "e7e5"}, "0 2"},
      {{"g1f3", "g8f6", "f3g1"}, "3 2"},
      {{"g1f3", "g8f6", "f3g1", "undo"}, "2 2"},
      {{"setboard 4k3/8/8/8/8/8/8/4K2R b K - 12 34"}, "12 34"},
      {{"setboard 4k3/8/8/8/8/8/8/4K2R b K - 12 34", "e8d8"}, "13 35"},
      {{"setboard 4k3/8/8/8/8/8/8/4K2R w K - 7 9", "black"}, "7 9"},
      {{"setboard 4k3/8/8/8/8/8/8/4K2R w K - 7 9", "e1d1", "e8d8", "black"}, "9 10"},
  };
  for (const Case &c : cases) {
    Engine engine;
    engine.Send("new");
    engine.Send("force");
    for (const std::string &line : c.lines) engine.Send(line);
    engine.Send("eval");
    std::string line = engine.Process().WaitForPrefix("static evaluation of ", 10000);
    const std::string fen = line.substr(0, line.find(" = "));
    const std::string tail = fen.substr(fen.rfind(' ', fen.rfind(' ') - 1) + 1);
    EXPECT_EQ(tail, c.counters) << line << " after " << (c.lines.empty() ? "new" : c.lines.back());
  }
}

TEST(Eval, FivePiecesOrFewerAreLeftToTheTablebases) {
  // Without tablebase files the probe answers -1 (not in use); the static
  // evaluation would have given White a queen's worth.
  Engine engine;
  engine.Send("setboard 4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  engine.Send("eval");
  EXPECT_EQ(engine.Process().WaitForPrefix("score = ", 10000), "score = -1");
  engine.Send("setboard 4k3/8/8/8/8/8/1PP3P1/3QK3 w - - 0 1");
  engine.Send("eval");
  std::string score = engine.Process().WaitForPrefix("score = ", 10000);
  ASSERT_FALSE(score.empty());
  EXPECT_GT(std::stoi(score.substr(8)), 500);
}

// One line is one command, however long, up to the limit; a longer line is
// refused whole and nothing of it runs.
TEST(Input, LongLinesAreOneCommandAndTooLongOnesAreRefusedWhole) {
  Engine engine;
  // The command word is cut to 255 characters in the reply.
  EXPECT_EQ(engine.Ask(std::string(10000, 'a')),
            std::vector<std::string>{"< Illegal move/command:" + std::string(255, 'a')});

  std::vector<std::string> lines = engine.Ask("setboard " + std::string(10000, '8'));
  EXPECT_TRUE(Contains(lines, "starting new game"));
  EXPECT_EQ(engine.Fen(), START_FEN);

  // A 259-character line: the whole path is the book's, and its tail no command.
  const std::string path = "/home/a/" + std::string(231, 'a') + "quit";
  ASSERT_EQ(("option BookFile=" + path).size(), 259u);
  EXPECT_EQ(engine.Ask("option BookFile=" + path),
            std::vector<std::string>{"# Polyglot book " + path + " is missing; no Polyglot book in use"});
  EXPECT_EQ(engine.Ask("ping 1"), std::vector<std::string>{"pong 1"});

  // Past the limit of 1 MiB: one error line, the book setting and the quit at its end unheard.
  EXPECT_EQ(engine.Ask("option BookFile=/" + std::string(1 << 20, 'a') + "quit"),
            std::vector<std::string>{"Error (line longer than 1048576 characters): option"});
  EXPECT_EQ(engine.Ask("ping 2"), std::vector<std::string>{"pong 2"});

  // Blanks only are no command at all.
  EXPECT_TRUE(engine.Ask(std::string(3000, ' ')).empty());
  EXPECT_TRUE(engine.Ask(" \t \r").empty());
  EXPECT_TRUE(engine.Ask("").empty());
  lines = engine.Ask("  perft 1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("perft 1 = 20 in time ", 0), 0u);
}

}  // namespace

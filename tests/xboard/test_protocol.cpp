// The engine seen through its pipes: handshake, prompts, the engine's modes
// with their refusals and deferred commands, and the end of input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell_fixture.h"

using shelltest::Contains;
using shelltest::Engine;
using shelltest::START_FEN;

namespace {

TEST(Handshake, Protover2SendsTheFeaturesAndTheOptionsAndOtherVersionsNothing) {
  Engine engine;
  EXPECT_FALSE(Contains(engine.Ask("protover 1"), "feature"));
  EXPECT_FALSE(Contains(engine.Ask("protover"), "feature"));
  // String features are quoted: xboard rejects variants=normal. Each option
  // shows the value in force.
  std::vector<std::string> expected = {
      "feature done=0",
      "feature setboard=1 playother=1 draw=1",
      "feature sigint=0 sigterm=0 reuse=0 analyze=1",
      "feature variants=\"normal,fischerandom\"",
      "feature myname=\"Tolvane 0.85n-64\"",
      "feature ping=1 memory=1 smp=1 egt=\"gaviota,syzygy\"",
      "feature option=\"Clear Hash -button\"",
      "feature option=\"OwnBook -check 1\"",
      "feature option=\"BookFile -string \"",
      "feature option=\"BestBookMove -check 0\"",
      "feature option=\"SyzygyProbeDepth -spin 1 1 100\"",
      "feature option=\"Syzygy50MoveRule -check 1\"",
      "feature option=\"SyzygyProbeLimit -spin 7 0 7\"",
      "feature option=\"Move Overhead -spin 50 0 5000\"",
      "feature option=\"MultiPV -spin 1 1 256\"",
      "feature option=\"Resign -spin 0 0 30000\"",
      "feature option=\"Kibitz -check 0\"",
      "feature option=\"Log -check 0\"",
      "feature option=\"Limit Strength -check 0\"",
      "feature option=\"Elo -spin 1950 800 1950\"",
      "feature done=1",
  };
  EXPECT_EQ(engine.Ask("protover 2"), expected);
}

// The prompt is for a person at a terminal: on a pipe no "> " comes, before the
// xboard command or after it, so xboard's first reply starts its own line.
TEST(Handshake, NoPromptOnAPipe) {
  Engine engine(shelltest::SMALL_INI, false);
  std::vector<std::string> before = engine.Ask("perft 1");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].rfind("perft 1 = 20 in time ", 0), 0u) << before[0];

  engine.Send("xboard");
  EXPECT_EQ(engine.Ask("ping 1"), std::vector<std::string>{"pong 1"});
  // What an interface sends around a game: nothing but replies comes back.
  for (const char *line : {"accepted setboard", "rejected ping", "random", "computer", "new",
                           "hard", "easy", "level 40 5 0", "post", "nopost", "force",
                           "otim 100", "name Someone", "hint", "?", "ics -", "."})
    engine.Send(line);
  std::vector<std::string> quiet = engine.Sync();
  EXPECT_TRUE(quiet.empty()) << quiet[0];
}

TEST(Modes, AnalysisRefusesWhatWouldDisturbItAndExitEndsIt) {
  Engine engine;
  engine.Send("analyze");
  for (const char *word : {"go", "force", "perft", "eval", "hint", "white", "playother", "post", "?"}) {
    std::vector<std::string> lines = engine.Ask(word);
    EXPECT_TRUE(Contains(lines, std::string(word) + " command not handled while engine is analyzing"))
        << word;
  }
  EXPECT_TRUE(Contains(engine.Ask("result 1-0 {x}"), "result command not handled while engine is analyzing"));
  engine.Send("exit");
  std::vector<std::string> lines = engine.Ask("perft 1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("perft 1 = 20 in time ", 0), 0u) << lines[0];
  // Outside analysis there is nothing to leave: exit is ignored, the engine goes on.
  EXPECT_TRUE(engine.Ask("exit").empty());
  EXPECT_EQ(engine.Ask("ping 1"), std::vector<std::string>{"pong 1"});
}

// analyze during pondering or analysis, and the Log setting during analysis,
// wait for the search to stop (they write what its threads read); then the
// analysis runs, of the game's position.
TEST(Deferral, AnalyzeAndLogDuringASearchWithHelpersTakeEffectAfterIt) {
  Engine engine;
  for (const char *line : {"cores 2", "new", "hard", "st 1", "e2e4"}) engine.Send(line);
  ASSERT_NE(shelltest::LinesUntil(engine.Process(), "move ").size(), 0u);
  engine.Send("post");
  engine.Send("analyze");  // while pondering on the expected reply
  std::vector<std::string> lines = engine.Process().Collect(500);
  engine.Send("analyze");  // while analysing
  engine.Send("option Log=0");
  lines = engine.Process().Collect(500);
  EXPECT_GT(shelltest::CountContaining(lines, " KNPS)"), 0) << "the analysis did not go on";
  engine.Send("exit");
  engine.Send("nopost");
  engine.Sync();
  // 1. e4 and the engine's reply, White to move: the expected reply was taken back.
  const std::string fen = engine.Fen();
  EXPECT_NE(fen.find("/4P3/8/PPPP1PPP/RNBQKBNR w "), std::string::npos) << fen;
}

TEST(Modes, ThinkingRefusesMovesAndCountsAndMovesAtOnceOnRequest) {
  Engine engine;
  engine.Send("new");
  engine.Send("st 60");
  engine.Send("go");
  for (const char *word : {"e7e5", "perft", "divide", "eval", "go"}) {
    std::vector<std::string> lines = engine.Ask(word);
    EXPECT_TRUE(Contains(lines, std::string(word) + " command not handled while engine is thinking"))
        << word;
  }
  engine.Send("?");
  EXPECT_NE(engine.Process().WaitForPrefix("move ", 10000), "");
  // The engine played White's first move and waits: Black is to move.
  EXPECT_NE(engine.Fen().find(" b "), std::string::npos);
}

TEST(Modes, PonderingAnswersRefusalsWithTheWordThinking) {
  Engine engine;
  for (const char *line : {"new", "hard", "st 1", "e2e4"}) engine.Send(line);
  ASSERT_NE(engine.Process().WaitForPrefix("move ", 10000), "");
  // The engine now ponders on White's expected reply (when its search found one).
  std::vector<std::string> lines = engine.Ask("?");
  if (!lines.empty()) {
    EXPECT_EQ(lines[0], "? command not handled while engine is thinking");
  }
  engine.Send("force");
  std::string fen = engine.Fen();
  // Whatever it pondered on is gone: the game is 1. e4 and the engine's reply.
  EXPECT_NE(fen.find("/4P3/8/PPPP1PPP/RNBQKBNR w KQkq"), std::string::npos) << fen;
}

TEST(Modes, AnIllegalWordWhilePonderingLeavesTheGameAsItWas) {
  Engine engine;
  for (const char *line : {"new", "hard", "st 1", "e2e4"}) engine.Send(line);
  std::string first = engine.Process().WaitForPrefix("move ", 10000);
  ASSERT_NE(first, "");
  // Read while the expected reply stands on the board; the real move that
  // follows must take that reply back once, not once per word.
  EXPECT_EQ(engine.Ask("zzzz"), std::vector<std::string>{"< Illegal move/command:zzzz"});
  engine.Send("a2a3");
  std::string second = engine.Process().WaitForPrefix("move ", 10000);
  ASSERT_NE(second, "");
  engine.Send("force");

  // The same game replayed without pondering gives the same position.
  Engine replay;
  for (std::string line : {std::string("force"), std::string("e2e4"), first.substr(5),
                           std::string("a2a3"), second.substr(5)})
    replay.Send(line);
  EXPECT_EQ(engine.Fen(), replay.Fen());
}

TEST(Modes, SettingTheTurnWhilePonderingDropsTheExpectedReply) {
  Engine engine;
  for (const char *line : {"new", "hard", "st 1", "e2e4"}) engine.Send(line);
  std::string reply = engine.Process().WaitForPrefix("move ", 10000);
  ASSERT_NE(reply, "");
  EXPECT_TRUE(engine.Ask("white").empty());
  // White is to move in 1. e4 and the engine's reply; the engine plays Black and waits.
  Engine replay;
  for (std::string line : {std::string("force"), std::string("e2e4"), reply.substr(5)}) replay.Send(line);
  EXPECT_EQ(engine.Fen(), replay.Fen());
  EXPECT_FALSE(Contains(engine.Process().Collect(300), "move "));
}

TEST(Deferral, NewDuringAThinkStopsItWithoutAMove) {
  Engine engine;
  for (const char *line : {"new", "st 60", "go"}) engine.Send(line);
  engine.Sync();  // thinking now
  engine.Send("new");
  std::vector<std::string> lines = engine.Sync();
  EXPECT_FALSE(Contains(lines, "move "));
  EXPECT_EQ(engine.Fen(), START_FEN);
  // New made the engine Black: it waits for White's move.
  EXPECT_FALSE(Contains(engine.Process().Collect(300), "move "));
}

TEST(Deferral, UndoDuringAThinkPlaysTheMoveFirstThenTakesItBack) {
  for (const char *ponder : {"easy", "hard"}) {
    Engine engine;
    for (const char *line : {"new", ponder, "st 60", "e2e4"}) engine.Send(line);
    engine.Sync();  // thinking on Black's reply
    engine.Send("undo");
    EXPECT_NE(engine.Process().WaitForPrefix("move ", 10000), "") << ponder;
    EXPECT_EQ(engine.Fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0") << ponder;
    // Undo leaves force mode: no think follows.
    EXPECT_FALSE(Contains(engine.Process().Collect(300), "move ")) << ponder;
  }
}

TEST(Deferral, AnalysisCarriesOutMovesAndNewAfterStoppingAndGoesOn) {
  Engine engine;
  engine.Send("post");
  engine.Send("analyze");
  engine.Send("e2e4");
  engine.Sync();
  engine.Send("new");
  engine.Sync();
  engine.Send("e2e4");
  engine.Send("e7e5");
  std::vector<std::string> lines = engine.Sync();
  EXPECT_FALSE(Contains(lines, "Illegal"));
  // Still analysing: thinking lines keep coming without a move being played.
  lines = engine.Process().Collect(500);
  EXPECT_FALSE(lines.empty());
  EXPECT_FALSE(Contains(lines, "move "));
  engine.Send("exit");
  EXPECT_EQ(engine.Fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 0");
}

// A think for the engine's own move finishes and sends its move (scripted
// use: printf 'new\nsd 6\ngo\n' | tolvane); analysis and pondering end at once.
TEST(EndOfInput, EndsTheEngineWithStatusZeroInEveryMode) {
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    const char *waitFor;  // output awaited before the input closes, or null
    bool sendsMove;       // a move comes after the input closed
  } cases[] = {
      {"waiting", {"new"}, nullptr, false},
      {"analysing", {"analyze"}, nullptr, false},
      {"thinking to a depth", {"new", "sd 6", "go"}, nullptr, true},
      {"thinking on the clock", {"new", "level 40 5 0", "time 200", "go"}, nullptr, true},
      {"thinking a fixed time", {"new", "st 1", "go"}, nullptr, true},
      {"pondering", {"new", "hard", "st 1", "e2e4"}, "move ", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    for (const auto &line : c.lines) engine.Send(line);
    if (c.waitFor) {
      EXPECT_NE(engine.Process().WaitFor(c.waitFor, 10000), "");
    }
    engine.Process().CloseInput();
    std::vector<std::string> lines = engine.Process().Collect(15000);  // until the output closes
    EXPECT_EQ(engine.Process().Wait(10000), 0);
    EXPECT_EQ(Contains(lines, "move "), c.sendsMove);
  }
}

}  // namespace

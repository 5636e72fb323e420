// What real interfaces rely on beyond the basic dialogue, through the engine's
// pipes: remove (xboard's Retract Move), ping and pong, memory, egtpath and
// the engine-defined options of xboard's dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "book/polyglot_fixture.h"
#include "shell/shell_fixture.h"

using shelltest::Contains;
using shelltest::Engine;
using shelltest::START_FEN;

namespace {

const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0";
constexpr int MOVE_TIMEOUT_MS = 20000;

std::vector<std::string> UntilMove(Engine &engine) { return engine.UntilMove(MOVE_TIMEOUT_MS); }

TEST(Remove, TakesBackTwoHalfMovesAndNothingWithFewer) {
  Engine engine;
  for (const char *line : {"new", "force", "e2e4"}) engine.Send(line);
  EXPECT_TRUE(engine.Ask("remove").empty());
  EXPECT_EQ(engine.Fen(), AFTER_E4);
  engine.Send("e7e5");
  engine.Send("g1f3");
  EXPECT_TRUE(engine.Ask("remove").empty());
  EXPECT_EQ(engine.Fen(), AFTER_E4);

  // A set-up position is where the game starts: nothing before it to remove.
  engine.Send("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  engine.Send("h1h8");
  EXPECT_TRUE(engine.Ask("remove").empty());
  EXPECT_EQ(engine.Fen(), "4k2R/8/8/8/8/8/8/4K3 b - - 0 0");
}

// Retract Move in a game against the engine: the user's move and the engine's
// reply go, the engine keeps its colour and answers the user's new move, also
// when it was pondering on the retracted position.
TEST(Remove, AfterTheEngineRepliedPlayGoesOnWithTheSameColours) {
  for (const char *ponder : {"easy", "hard"}) {
    SCOPED_TRACE(ponder);
    Engine engine;
    for (const char *line : {"new", ponder, "st 1", "e2e4"}) engine.Send(line);
    ASSERT_NE(UntilMove(engine).back(), "");
    engine.Send("remove");
    EXPECT_EQ(engine.Fen(), START_FEN);
    engine.Send("e2e3");
    std::vector<std::string> lines = UntilMove(engine);
    EXPECT_FALSE(Contains(lines, "Illegal"));
    ASSERT_NE(lines.back(), "");
    engine.Send("force");
    // The game is 1. e3 and the engine's reply.
    Engine replay;
    for (std::string line : {std::string("force"), std::string("e2e3"), lines.back().substr(5)}) replay.Send(line);
    EXPECT_EQ(engine.Fen(), replay.Fen());
  }
}

// Sent while the engine thinks, remove waits as undo does: the engine plays
// at once, then its move and the user's go, as two undos would take them.
TEST(Remove, DuringAThinkTheEngineMovesFirst) {
  for (const char *ponder : {"easy", "hard"}) {
    SCOPED_TRACE(ponder);
    Engine engine;
    for (const char *line : {"new", ponder, "st 60", "e2e4"}) engine.Send(line);
    engine.Sync();  // thinking on its reply
    engine.Send("remove");
    ASSERT_NE(UntilMove(engine).back(), "");
    EXPECT_EQ(engine.Fen(), START_FEN);
    engine.Send("st 1");
    engine.Send("e2e3");
    std::vector<std::string> lines = UntilMove(engine);
    EXPECT_FALSE(Contains(lines, "Illegal"));
    EXPECT_NE(lines.back(), "");
  }
}

TEST(Remove, DuringAnalysisTheAnalysisGoesOnFromTheEarlierPosition) {
  Engine engine;
  engine.Send("post");
  engine.Send("analyze");
  for (const char *line : {"e2e4", "e7e5", "g1f3", "remove"}) engine.Send(line);
  engine.Sync();
  std::string line;
  EXPECT_TRUE(engine.Process().ReadLine(line, 10000)) << "no thinking line: the analysis stopped";
  engine.Send("exit");
  EXPECT_EQ(engine.Fen(), AFTER_E4);
}

// pong follows everything sent before its ping: at once when idle, pondering
// or analysing; after the move of a think; after a command the search deferred.
TEST(Ping, PongComesWhenEverythingBeforeItIsDone) {
  Engine engine;
  EXPECT_EQ(engine.Ask("ping 7"), std::vector<std::string>{"pong 7"});

  for (const char *line : {"new", "st 2", "go", "ping 8"}) engine.Send(line);
  std::vector<std::string> lines = shelltest::LinesUntil(engine.Process(), "pong 8");
  ASSERT_EQ(lines.back(), "pong 8");
  EXPECT_TRUE(Contains(lines, "move ")) << "pong before the move";

  // Pondering on White's reply: the pong comes at once, no move before it.
  for (const char *line : {"new", "hard", "st 1", "e2e4"}) engine.Send(line);
  ASSERT_NE(UntilMove(engine).back(), "");
  engine.Send("ping 9");
  lines = shelltest::LinesUntil(engine.Process(), "pong 9");
  EXPECT_EQ(lines.back(), "pong 9");
  EXPECT_FALSE(Contains(lines, "move "));

  // new during a think is deferred; the pong waits for it, and no move comes.
  for (const char *line : {"easy", "new", "st 60", "go"}) engine.Send(line);
  engine.Sync();
  engine.Send("new");
  engine.Send("ping 10");
  lines = shelltest::LinesUntil(engine.Process(), "pong 10");
  EXPECT_EQ(lines.back(), "pong 10");
  EXPECT_FALSE(Contains(lines, "move "));
  EXPECT_EQ(engine.Fen(), START_FEN);

  engine.Send("analyze");
  engine.Send("ping 11");
  lines = shelltest::LinesUntil(engine.Process(), "pong 11");
  EXPECT_EQ(lines.back(), "pong 11");
  engine.Send("exit");
}

// With pondering on, a ping sent during the engine's think is answered right
// after the move, before the pondering starts; one sent during the pondering
// at once, so the pongs keep their order. The first think ends early on the
// mate it finds.
TEST(Ping, WithPonderingThePongFollowsTheMoveBeforeThePondering) {
  const std::vector<std::vector<std::string>> starts = {
      {"force", "setboard 3B1k2/P7/8/8/1R6/4N3/6B1/4K3 w - - 14 54", "hard", "level 40 5 0", "time 600", "go"},
      {"new", "hard", "st 1", "e2e4"},
  };
  for (const std::vector<std::string> &start : starts) {
    SCOPED_TRACE(start[1]);
    Engine engine;
    for (const std::string &line : start) engine.Send(line);
    engine.Send("ping 1");
    std::vector<std::string> lines = shelltest::LinesUntil(engine.Process(), "pong 1");
    ASSERT_EQ(lines.back(), "pong 1") << "no pong while pondering";
    EXPECT_TRUE(Contains(lines, "move ")) << "pong before the move";
    engine.Send("ping 2");
    lines = shelltest::LinesUntil(engine.Process(), "pong 2");
    EXPECT_EQ(lines, std::vector<std::string>{"pong 2"});
    engine.Send("force");
    EXPECT_EQ(engine.Ask("ping 3"), std::vector<std::string>{"pong 3"});
  }
}

// A ponder hit asks the Polyglot book as well as the own books, as UCI's
// ponderhit does: the book's move comes at once instead of the search's.
TEST(Books, APonderHitPlaysThePolyglotBooksMove) {
  InitAttackTables();
  Engine engine;
  for (const char *line : {"new", "hard", "st 1", "post", "e2e4"}) engine.Send(line);
  // The move, then the first thinking line of the ponder search names the expected reply.
  std::vector<std::string> lines = UntilMove(engine);
  ASSERT_NE(lines.back(), "");
  const std::string reply = lines.back().substr(5);
  std::string line, expected;
  while (expected.empty() && engine.Process().ReadLine(line, MOVE_TIMEOUT_MS)) {
    const size_t open = line.find(" ("), close = line.find(") ");
    if (open != std::string::npos && close != std::string::npos) expected = line.substr(open + 2, close - open - 2);
  }
  ASSERT_FALSE(expected.empty()) << "no pondering";
  std::transform(expected.begin(), expected.end(), expected.begin(), ::tolower);

  // A book with one move, the last the search would choose: the first legal one.
  Position pos = PositionOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (const std::string &move : {std::string("e2e4"), reply, expected}) PlayText(pos, move);
  Move list[MAX_MOVES];
  ASSERT_GT(GenerateMoves(pos, list, 0), 0);
  const std::string bookMove = LowerMoveText(list[0]);
  const std::string book = engine.Process().WorkDir() + "/ponderhit.bin";
  WriteBook(book, {{PolyglotKey(pos), CodeOf(bookMove), 1, 0}});
  EXPECT_TRUE(Contains(engine.Ask("option BookFile=" + book), "Polyglot book"));
  engine.Send("st 30");  // the search, once the hit makes it the engine's own, would take its time

  engine.Send(expected);
  lines = UntilMove(engine);
  EXPECT_EQ(lines.back(), "move " + bookMove);
  engine.Send("force");
}

std::string TablebaseSource() { return "/usr/share/gaviotatb/gtb4/kpk.gtb.cp4"; }

// memory sets the hash size, egtpath the tablebase folders; both are seen in
// the log. A folder with a blank is taken whole, from egtpath and from the ini.
TEST(ProtocolSettings, MemoryAndEgtpath) {
  namespace fs = std::filesystem;
  std::string dir = MakeTempDir();
  std::string folder = dir + "/tb files";
  fs::create_directory(folder);
  std::error_code ec;
  fs::copy_file(TablebaseSource(), folder + "/kpk.gtb.cp4", ec);
  const bool haveTablebase = !ec;
  {
    Engine engine("logfile=1\nhashsize=1\negtbfolder=/nonexistent\n");
    // memory is the total of the table and the two caches, never below a working minimum.
    const std::vector<std::pair<std::string, std::vector<std::string>>> memory = {
        {"memory 100", {"# memory 100 MB: hash table 64 MB, evaluation cache 16 MB, pawn cache 8 MB"}},
        {"memory 16", {"# memory 16 MB: hash table 8 MB, evaluation cache 4 MB, pawn cache 2 MB"}},
        {"memory 3",
         {"# memory 3 MB is below the working minimum of 8 MB; using 8 MB",
          "# memory 8 MB: hash table 2 MB, evaluation cache 2 MB, pawn cache 1 MB"}},
        {"memory 256", {"# memory 256 MB: hash table 128 MB, evaluation cache 32 MB, pawn cache 16 MB"}},
        {"memory 100", {"# memory 100 MB: hash table 64 MB, evaluation cache 16 MB, pawn cache 8 MB"}},
    };
    for (const auto &[command, reply] : memory) EXPECT_EQ(engine.Ask(command), reply);
    for (const char *line : {"memory 0", "memory lots", "memory"})
      EXPECT_EQ(engine.Ask(line), std::vector<std::string>{"Error (memory wants a size in MB, at least 1): memory"})
          << line;
    EXPECT_EQ(engine.Ask("egtpath nalimov /tb"), std::vector<std::string>{"Error (only gaviota and syzygy tablebases): egtpath"});
    // The 3-piece set (Debian's) is found but not used: the reply says so.
    EXPECT_EQ(engine.Ask("egtpath gaviota " + folder),
              std::vector<std::string>{haveTablebase ? "# Gaviota tablebases found up to 3 pieces, not 5: none in use "
                                                       "(the engine uses only a whole set up to 5)"
                                                     : "# Gaviota tablebases missing: none in use"});
    EXPECT_EQ(engine.Ask("egtpath gaviota /nonexistent"),
              std::vector<std::string>{"# Gaviota tablebases missing: none in use"});
    engine.Send("quit");
    EXPECT_EQ(engine.Process().Wait(10000), 0);
    std::string log = ReadLogs(engine.Process().WorkDir());
    size_t at = log.find("allocating hash table of 67108864 (64MB) size");
    EXPECT_NE(at, std::string::npos) << log.substr(0, 400);
    at = log.find("allocating eval hash table of 16777216 (16MB) size", at);
    EXPECT_NE(at, std::string::npos);
    EXPECT_NE(log.find("allocating pawn hash table of 8388608 (8MB) size", at), std::string::npos);
    if (haveTablebase) {
      EXPECT_NE(log.find("Gaviota Tablebases found, sample position shows White mates"), std::string::npos);
    }
  }
  if (haveTablebase) {
    Engine engine("logfile=1\nhashsize=1\negtbfolder=\"" + folder + "\"\n");
    engine.Send("quit");
    EXPECT_EQ(engine.Process().Wait(10000), 0);
    std::string log = ReadLogs(engine.Process().WorkDir());
    EXPECT_NE(log.find("egtbfolder=" + folder + "\n"), std::string::npos) << log.substr(0, 300);
    EXPECT_NE(log.find("Gaviota Tablebases found, sample position shows White mates"), std::string::npos);
  }
  RemoveTempDir(dir);
}

// cores sets the search threads of the next think (as threads= in the ini
// does); a game with two threads, pondering and analysis go on as with one.
TEST(ProtocolSettings, CoresSetsTheSearchThreads) {
  Engine engine("logfile=1\nhashsize=1\nthreads=3\n");
  for (const char *line : {"cores 0", "cores lots", "cores"})
    EXPECT_EQ(engine.Ask(line), std::vector<std::string>{"Error (cores wants a number of threads, at least 1): cores"})
        << line;
  EXPECT_EQ(engine.Ask("cores 1000"), std::vector<std::string>{"# at most 256 search threads"});
  EXPECT_TRUE(engine.Ask("cores 2").empty());

  for (const char *line : {"new", "hard", "st 1", "e2e4"}) engine.Send(line);
  std::vector<std::string> lines = UntilMove(engine);
  EXPECT_EQ(lines.back().rfind("move ", 0), 0u) << lines.back();
  engine.Send("e2e4");   // no longer legal: an answer while the engine ponders
  EXPECT_TRUE(Contains(engine.Sync(), "Illegal move"));
  engine.Send("force");
  engine.Send("analyze");
  engine.Process().Collect(300);
  engine.Send("exit");
  EXPECT_TRUE(engine.Ask("new").empty());
  engine.Send("quit");
  EXPECT_EQ(engine.Process().Wait(10000), 0);
  const std::string log = ReadLogs(engine.Process().WorkDir());
  EXPECT_NE(log.find("threads=3\n"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("< Finished cores, 256 threads"), std::string::npos);
  EXPECT_NE(log.find("< Finished cores, 2 threads"), std::string::npos);
}

TEST(EngineOptions, XboardDialogSettingsChangeTheEngine) {
  Engine engine;
  // Kibitz: the greeting of a new game.
  EXPECT_TRUE(engine.Ask("option Kibitz=1").empty());
  EXPECT_TRUE(Contains(engine.Ask("new"), "tellics kibitz Hello"));
  EXPECT_TRUE(engine.Ask("option Kibitz=0").empty());
  EXPECT_TRUE(engine.Ask("new").empty());

  // Log: a log file from now on, closed when switched off.
  EXPECT_TRUE(engine.Ask("option Log=1").empty());
  engine.Ask("perft 1");
  EXPECT_TRUE(engine.Ask("option Log=0").empty());
  engine.Ask("perft 2");
  std::string log = ReadLogs(engine.Process().WorkDir());
  EXPECT_NE(log.find("Handling Command perft\n"), std::string::npos) << log.substr(0, 300);
  EXPECT_NE(log.find("log switched off\n"), std::string::npos);
  EXPECT_EQ(log.find("> Received perft 2"), std::string::npos);

  struct Case {
    const char *line;
    std::vector<std::string> reply;
  } cases[] = {
      {"option Clear Hash", {}},
      {"option Resign=700", {}},
      {"option Resign=-1", {"Error (Resign wants centipawns from 0 to 30000; ignored): option"}},
      {"option OwnBook=2", {"Error (OwnBook wants 0 or 1; ignored): option"}},
      {"option OwnBook", {"Error (OwnBook wants 0 or 1; ignored): option"}},
      {"option MultiPV=0", {"Error (MultiPV wants 1 to 256 lines; ignored): option"}},
      {"option MultiPV=257", {"Error (MultiPV wants 1 to 256 lines; ignored): option"}},
      {"option MultiPV=2", {}},
      {"option Foo=1", {"Error (unknown option): Foo"}},
      {"option Limit Strength=1", {}},
      {"option Limit Strength=yes", {"Error (Limit Strength wants 0 or 1; ignored): option"}},
      {"option Elo=1200", {}},
      {"option Elo=799", {"Error (Elo wants a rating from 800 to 1950; ignored): option"}},
      {"option Elo=1951", {"Error (Elo wants a rating from 800 to 1950; ignored): option"}},
      {"option Elo=1e3", {"Error (Elo wants a rating from 800 to 1950; ignored): option"}},
      // UCI's names of the strength settings are not xboard's.
      {"option UCI_Elo=1200", {"Error (unknown option): UCI_Elo"}},
      // The hash size is xboard's memory command, not an option of its dialog.
      {"option Hash=64", {"Error (unknown option): Hash"}},
  };
  for (const Case &c : cases) EXPECT_EQ(engine.Ask(c.line), c.reply) << c.line;
}

// OwnBook off: the engine searches its first moves instead of playing the book's.
TEST(EngineOptions, OwnBookOffMakesTheEngineSearchInTheOpening) {
  for (const char *book : {"1", "0"}) {
    SCOPED_TRACE(book);
    std::string dir = MakeTempDir();
    CopyRuntimeFiles(dir);
    {
      EngineProcess engine(dir, "hashsize=1\n");
      for (std::string line : {std::string("xboard"), "option OwnBook=" + std::string(book), std::string("post"),
                               std::string("new"), std::string("st 1"), std::string("e2e4")})
        engine.Send(line);
      std::vector<std::string> lines = shelltest::LinesUntil(engine, "move ");
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().rfind("move ", 0), 0u) << lines.back();
      bool searched = false;  // a thinking line of depth 1 came
      for (const std::string &line : lines) searched = searched || line.rfind(" 1 ", 0) == 0;
      EXPECT_EQ(searched, book[0] == '0');
      engine.Send("quit");
      engine.Wait(10000);
    }
    RemoveTempDir(dir);
  }
}

}  // namespace

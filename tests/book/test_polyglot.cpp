// Polyglot books: the key against the format's published keys, move codes
// (promotion, castling king-takes-rook), damaged files, the choice among a
// position's entries, and the engine playing from a book in both protocols.
#include <filesystem>

#include "book/polyglot_fixture.h"
#include "platform/config.h"
#include "support/engine_process.h"

namespace {

const char *START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

using PolyglotKeys = PolyglotTest;

TEST_F(PolyglotKeys, PublishedTestPositions) {
  struct Case {
    const char *fen;
    uint64_t key;
  } cases[] = {
      {START, 0x463b96181691fc9cULL},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ULL},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756b94461c50fb0ULL},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662fafb965db29d4ULL},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ULL},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652a607ca3f242c1ULL},
      {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00fdd303c946bdd9ULL},
      {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3c8123ea7b067637ULL},
      {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5c3f9b829b279560ULL},
  };
  for (const Case &c : cases) EXPECT_EQ(PolyglotKey(PositionOf(c.fen)), c.key) << c.fen;
}

// En passant counts only with a pawn of the side to move beside the pushed
// pawn on its rank, legal capture or not; never across the board's edge.
TEST_F(PolyglotKeys, EnPassantOnlyWithAPawnBeside) {
  struct Case {
    const char *fen;
    bool counts;
  } cases[] = {
      {"4k3/8/8/8/pP6/8/8/4K3 b - b3 0 1", true},
      {"4k3/8/8/8/1Pp5/8/8/4K3 b - b3 0 1", true},
      {"4k3/8/8/8/1P6/8/8/4K3 b - b3 0 1", false},
      {"4k3/8/8/7p/P7/8/8/4K3 b - a3 0 1", false},   // h5 follows a4 in the square order
      {"4k3/8/8/8/7P/p7/8/4K3 b - h3 0 1", false},   // a3 follows h4
      {"4k3/8/8/Pp6/8/8/8/4K3 w - b6 0 1", true},
      {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", true},   // exd3 would leave the king in check
  };
  for (const Case &c : cases) {
    std::string without = c.fen;
    without.replace(without.find(" - ") + 3, 2, "-");
    EXPECT_EQ(PolyglotKey(PositionOf(c.fen)) != PolyglotKey(PositionOf(without)), c.counts) << c.fen;
  }
}

using PolyglotMoves = PolyglotTest;

TEST_F(PolyglotMoves, CodesBecomeTolvanesLegalMoves) {
  struct Case {
    const char *fen;
    const char *code;       // as the format writes it
    const char *expected;   // Tolvane's move, "" when the code stands for no legal move
  } cases[] = {
      {START, "e2e4", "e2e4"},
      {START, "g1f3", "g1f3"},
      {START, "e2e5", ""},
      {START, "a1a1", ""},  // the format's empty move
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},  // the king's own move reads too
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", ""},       // no right, no castling
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "b7b8q"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "b7b8n"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8", ""},            // a promotion needs its piece
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8r", "a7b8r"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6"},
  };
  for (const Case &c : cases) {
    Position pos = PositionOf(c.fen);
    Move move;
    bool found = PolyglotMove(pos, CodeOf(c.code), move);
    EXPECT_EQ(found ? LowerMoveText(move) : "", c.expected) << c.fen << " " << c.code;
  }
  Position pos = PositionOf(START);
  Move move;
  EXPECT_FALSE(PolyglotMove(pos, (uint16_t)(CodeOf("e2e4") | 5 << 12), move)) << "promotion code 5 is no piece";
}

using PolyglotChoice = PolyglotTest;

TEST_F(PolyglotChoice, ByWeightOrHeaviest) {
  auto entries = [](std::vector<uint16_t> weights) {
    std::vector<PolyglotEntry> list;
    for (uint16_t w : weights) list.push_back({1, 0, w, 0});
    return list;
  };
  struct Case {
    std::vector<uint16_t> weights;
    uint32_t r;
    int random, best;
  } cases[] = {
      {{1, 3}, 0, 0, 1},       {{1, 3}, 1, 1, 1},    {{1, 3}, 3, 1, 1},
      {{1, 3}, 4, 0, 1},       // r is taken modulo the sum
      {{0, 2, 0, 2}, 0, 1, 1}, {{0, 2, 0, 2}, 1, 1, 1}, {{0, 2, 0, 2}, 2, 3, 1},  // equals: the first is best
      {{5, 0}, 0xFFFFFFFFu, 0, 0},
      {{0, 0}, 7, -1, -1},     {{}, 7, -1, -1},
      {{65535, 65535, 65535}, 131070, 2, 0},
  };
  for (const Case &c : cases) {
    std::vector<PolyglotEntry> list = entries(c.weights);
    EXPECT_EQ(ChoosePolyglotEntry(list.data(), (int)list.size(), c.r, false), c.random) << c.r;
    EXPECT_EQ(ChoosePolyglotEntry(list.data(), (int)list.size(), c.r, true), c.best) << c.r;
  }
}

class PolyglotFile : public PolyglotTest {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    PolyglotTest::TearDown();
    RemoveTempDir(dir_);
  }
  std::string Path(const char *name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// The start position offers e2e4 (1), d2d4 (3), an illegal e2e5 (heaviest)
// and a zero-weight c2c4; after 1.e4 Black has c7c5 and e7e5.
std::vector<PolyglotEntry> SmallBook() {
  Position pos = PositionOf(START);
  uint64_t start = PolyglotKey(pos);
  PlayText(pos, "e2e4");
  uint64_t afterE4 = PolyglotKey(pos);
  return {{start, CodeOf("e2e4"), 1, 0},   {start, CodeOf("d2d4"), 3, 0}, {start, CodeOf("e2e5"), 9, 0},
          {start, CodeOf("c2c4"), 0, 0},   {afterE4, CodeOf("c7c5"), 2, 0}, {afterE4, CodeOf("e7e5"), 2, 0},
          {0x10, CodeOf("a2a3"), 1, 0},    {~0ULL, CodeOf("h2h3"), 1, 0}};
}

TEST_F(PolyglotFile, ProbesFindEveryEntryOfAPositionAndChooseOnlyLegalWeightedMoves) {
  WriteBook(Path("small.bin"), SmallBook());
  ASSERT_EQ(OpenPolyglotBook(Path("small.bin").c_str()), POLYGLOT_OPEN) << szPolyglotMessage;
  EXPECT_NE(std::string(szPolyglotMessage).find("in use: 8 entries"), std::string::npos) << szPolyglotMessage;

  PolyglotEntry found[POLYGLOT_MAX_ENTRIES];
  Position pos = PositionOf(START);
  EXPECT_EQ(ReadPolyglotEntries(PolyglotKey(pos), found, POLYGLOT_MAX_ENTRIES), 4);
  EXPECT_EQ(ReadPolyglotEntries(PolyglotKey(pos), found, 2), 2);
  EXPECT_EQ(ReadPolyglotEntries(0x10, found, POLYGLOT_MAX_ENTRIES), 1);       // the first entry
  EXPECT_EQ(ReadPolyglotEntries(~0ULL, found, POLYGLOT_MAX_ENTRIES), 1);      // the last entry
  EXPECT_EQ(ReadPolyglotEntries(0x11, found, POLYGLOT_MAX_ENTRIES), 0);
  EXPECT_EQ(ReadPolyglotEntries(0, found, POLYGLOT_MAX_ENTRIES), 0);

  Move move;
  ASSERT_TRUE(PolyglotBookMove(pos, true, move));
  EXPECT_EQ(LowerMoveText(move), "d2d4") << "the heaviest legal entry";
  int seen[2] = {0, 0};
  for (int i = 0; i < 400; i++) {
    ASSERT_TRUE(PolyglotBookMove(pos, false, move));
    std::string text = LowerMoveText(move);
    ASSERT_TRUE(text == "e2e4" || text == "d2d4") << text;
    seen[text == "d2d4"]++;
  }
  // Weights 1 and 3: e2e4 about 100 times in 400, d2d4 about 300.
  EXPECT_GT(seen[0], 50);
  EXPECT_GT(seen[1], 200);

  PlayText(pos, "d2d4");
  EXPECT_FALSE(PolyglotBookMove(pos, false, move)) << "a position the book does not hold";
  ClosePolyglotBook();
  Position start = PositionOf(START);
  EXPECT_FALSE(PolyglotBookMove(start, false, move)) << "no book in use";
}

TEST_F(PolyglotFile, DamagedFilesAreRefusedWithTheirReason) {
  std::vector<PolyglotEntry> book = SmallBook();
  WriteBook(Path("good.bin"), book);
  WriteBook(Path("empty.bin"), {});
  WriteBook(Path("unsorted.bin"), {book[0], book[1], {1, CodeOf("e2e4"), 1, 0}}, false);
  std::filesystem::copy_file(Path("good.bin"), Path("short.bin"));
  std::filesystem::resize_file(Path("short.bin"), 8 * 16 - 3);
  std::filesystem::create_directory(Path("folder.bin"));
  struct Case {
    const char *name;
    PolyglotStatus status;
    const char *says;
  } cases[] = {
      {"missing.bin", POLYGLOT_NOT_FOUND, "is missing"},
      {"folder.bin", POLYGLOT_NOT_FILE, "is not a file"},
      {"empty.bin", POLYGLOT_EMPTY, "is empty"},
      {"short.bin", POLYGLOT_SHORT, "is damaged: its 125 bytes are not a whole number of 16-byte entries"},
      {"unsorted.bin", POLYGLOT_UNSORTED, "is damaged or not a Polyglot book: its keys are out of order at entry 2"},
  };
  for (const Case &c : cases) {
    // A good book first: a refused file leaves no book in use, not the one before.
    ASSERT_EQ(OpenPolyglotBook(Path("good.bin").c_str()), POLYGLOT_OPEN);
    EXPECT_EQ(OpenPolyglotBook(Path(c.name).c_str()), c.status) << c.name;
    std::string message = szPolyglotMessage;
    EXPECT_NE(message.find(Path(c.name) + " " + c.says), std::string::npos) << message;
    EXPECT_NE(message.find("no Polyglot book in use"), std::string::npos) << message;
    EXPECT_FALSE(PolyglotBookIsOpen());
    Position pos = PositionOf(START);
    Move move;
    EXPECT_FALSE(PolyglotBookMove(pos, false, move)) << c.name;
  }
  EXPECT_EQ(OpenPolyglotBook(""), POLYGLOT_CLOSED);
  EXPECT_STREQ(szPolyglotMessage, "");
}

// A book cut short after it was opened: probes read what is still whole and
// never past the end.
TEST_F(PolyglotFile, ABookCutShortWhileOpenGivesWhatIsLeft) {
  WriteBook(Path("book.bin"), SmallBook());
  ASSERT_EQ(OpenPolyglotBook(Path("book.bin").c_str()), POLYGLOT_OPEN);
  std::filesystem::resize_file(Path("book.bin"), 16 * 3 + 5);
  PolyglotEntry found[POLYGLOT_MAX_ENTRIES];
  for (uint64_t key : {PolyglotKey(PositionOf(START)), (uint64_t)0x10, ~(uint64_t)0}) {
    EXPECT_LE(ReadPolyglotEntries(key, found, POLYGLOT_MAX_ENTRIES), 2);
  }
  Position pos = PositionOf(START);
  Move move;
  for (int i = 0; i < 10; i++) {
    std::string text = PolyglotBookMove(pos, false, move) ? LowerMoveText(move) : "e2e4";
    EXPECT_TRUE(text == "e2e4" || text == "d2d4") << text;
  }
}

// ---- The engine with a Polyglot book ----

// The lines a go brings, bestmove last.
std::vector<std::string> Go(EngineProcess &engine, const std::string &go) {
  engine.Send(go);
  std::vector<std::string> lines;
  std::string line;
  while (engine.ReadLine(line, 20000)) {
    lines.push_back(line);
    if (line.rfind("bestmove ", 0) == 0) break;
  }
  return lines;
}

std::string BestMove(EngineProcess &engine, const std::string &go) {
  std::string line = Go(engine, go).back();
  return line.size() > 9 ? line.substr(9, line.find(' ', 9) - 9) : line;
}

bool Searched(const std::vector<std::string> &lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("info depth 1 ", 0) == 0; });
}

TEST_F(PolyglotFile, UciBookFileAndBestBookMove) {
  WriteBook(Path("small.bin"), SmallBook());
  WriteBook(Path("empty.bin"), {});
  // The book Tolvane.ini names is the option's default, and how it went is said after uciok.
  EngineProcess engine(dir_, "bookfile=gone.bin\n");
  engine.Send("uci");
  std::vector<std::string> handshake;
  std::string line;
  while (engine.ReadLine(line, 5000) && line != "uciok") handshake.push_back(line);
  EXPECT_NE(std::find(handshake.begin(), handshake.end(), "option name BookFile type string default gone.bin"),
            handshake.end());
  EXPECT_NE(std::find(handshake.begin(), handshake.end(), "option name BestBookMove type check default false"),
            handshake.end());
  ASSERT_TRUE(engine.ReadLine(line, 5000));
  EXPECT_EQ(line, "info string Polyglot book gone.bin is missing; no Polyglot book in use");

  struct Case {
    std::string value;
    const char *says;
  } cases[] = {
      {Path("missing.bin"), " is missing; no Polyglot book in use"},
      {Path("empty.bin"), " is empty; no Polyglot book in use"},
      {"<empty>", nullptr},
      {Path("small.bin"), " in use: 8 entries"},
  };
  for (const Case &c : cases) {
    engine.Send("setoption name BookFile value " + c.value);
    engine.Send("isready");
    std::vector<std::string> lines;
    while (engine.ReadLine(line, 5000) && line != "readyok") lines.push_back(line);
    if (!c.says) {
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.value;
    EXPECT_EQ(lines[0], "info string Polyglot book " + c.value + c.says);
  }

  engine.Send("setoption name BestBookMove value true");
  engine.Send("position startpos");
  std::vector<std::string> lines = Go(engine, "go wtime 60000 btime 60000");
  // A book move needs no search: its own line, then the move.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "info string book move");
  EXPECT_EQ(lines[1].rfind("info depth 0 score cp 0 nodes 0 time ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 8), " pv d2d4") << lines[1];
  EXPECT_EQ(lines[2], "bestmove d2d4");
  engine.Send("position startpos moves e2e4");
  std::string reply = BestMove(engine, "go movetime 5000");
  EXPECT_TRUE(reply == "c7c5" || reply == "e7e5") << reply;
  // OwnBook off leaves every book alone; a damaged book leaves the search.
  engine.Send("position startpos");
  engine.Send("setoption name OwnBook value false");
  EXPECT_TRUE(Searched(Go(engine, "go depth 1")));
  engine.Send("setoption name OwnBook value true");
  engine.Send("setoption name BookFile value " + Path("empty.bin"));
  lines = Go(engine, "go depth 1");
  EXPECT_TRUE(Searched(lines));
  EXPECT_NE(lines.back().find("bestmove "), std::string::npos);
  engine.Send("quit");
  EXPECT_EQ(engine.Wait(5000), 0);
}

TEST_F(PolyglotFile, XboardTakesTheBookFromTolvaneIni) {
  WriteBook(Path("small.bin"), SmallBook());
  {
    // A name without a folder is looked for as the other data files are.
    EngineProcess engine(dir_, "logfile=1\nbookfile=small.bin\nbestbookmove=1\n");
    engine.Send("xboard");
    engine.Send("new");
    engine.Send("go");
    EXPECT_EQ(engine.WaitForPrefix("move ", 10000), "move d2d4");
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(5000), 0);
  }
  std::string log = ReadLogs(dir_);
  EXPECT_NE(log.find("Polyglot book small.bin in use: 8 entries\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Polyglot book move d2d4\n"), std::string::npos) << log;

  // A book that cannot be used is said in the log, and the engine plays on.
  std::filesystem::remove_all(dir_ + "/logs");
  {
    EngineProcess engine(dir_, "logfile=1\nbookfile=  " + Path("gone.bin") + "  \r\n");
    engine.Send("xboard");
    engine.Send("new");
    engine.Send("sd 1");
    engine.Send("go");
    EXPECT_FALSE(engine.WaitForPrefix("move ", 10000).empty());
    engine.Send("quit");
    EXPECT_EQ(engine.Wait(5000), 0);
  }
  log = ReadLogs(dir_);
  EXPECT_NE(log.find("Polyglot book " + Path("gone.bin") + " is missing; no Polyglot book in use\n"),
            std::string::npos)
      << log;
}

// A bookfile= line longer than the pieces the reader takes is one path, and
// the line after it is still read as a line of its own.
TEST_F(PolyglotFile, ALongBookFileLineIsOnePath) {
  std::string path = "/books";
  while (path.size() < 600) path += "/a folder with a long name";
  path += "/my book.bin";
  std::ofstream(Path("Tolvane.ini")) << "logfile=0\nbookfile=\t" << path << " \r\nbestbookmove=1\n";
  ReadConfiguration(Path("Tolvane.ini").c_str());
  EXPECT_EQ(szBookFile, path);
  EXPECT_EQ(nBestBookMove, 1);
  ReadConfiguration(Path("missing.ini").c_str());
  EXPECT_STREQ(szBookFile, "");
  EXPECT_EQ(nBestBookMove, 0);
}

}  // namespace

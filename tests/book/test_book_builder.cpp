// The book builder: text lines in, a book out that offers every playable move
// at its position; illegal rows refused by number; the committed books remade
// byte for byte; and the engine playing from them.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "board/board.h"
#include "book/book_fixture.h"

namespace {

class BookBuilder : public BookFolder {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }

  void Build(const std::string &text, const BookBuildOptions &options = {}) {
    std::vector<uint8_t> book;
    std::string error;
    ASSERT_EQ(BuildBookFromText(text, options, book, error), 0) << error;
    Load(book);
  }

  // FEN of the position after the first `plies` moves of row.
  static std::string FenAfter(const std::vector<std::string> &row, size_t plies) {
    Position pos;
    SetStartPosition(pos);
    for (size_t i = 0; i < plies; i++) {
      Move list[MAX_MOVES];
      int count = GenerateMoves(pos, list, 0);
      int index = MatchMoveText(list, count, row[i].c_str());
      EXPECT_GE(index, 0) << row[i];
      if (index < 0) break;
      MakeMove(list[index], pos);
    }
    char fen[128];
    return WriteFen(pos, fen);
  }
};

std::vector<std::string> Words(const std::string &row) {
  std::istringstream in(row.substr(0, row.find('#')));
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

bool Offers(const Moves &moves, const std::string &move) {
  return std::find(moves.begin(), moves.end(), move) != moves.end();
}

TEST_F(BookBuilder, EveryPlayableMoveIsOfferedWhereItsRowPlaysIt) {
  const std::vector<std::string> rows = {
      "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6      # Spanish",
      "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f8e7",
      "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4",
      "d2d4 g8f6 c2c4 e7e6",
      "c2c4 g8f6 d2d4 e7e6 g2g3?          # reaches the row above; g3 never chosen",
      "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6      # the same row again",
  };
  std::string text;
  for (const std::string &row : rows) text += row + "\n";
  Build(text);

  // Most travelled first; d4 and c4 tie and keep the order they were first seen in.
  EXPECT_EQ(Probe(START_FEN), Moves({"e2e4", "d2d4", "c2c4"}));

  for (const std::string &row : rows) {
    std::vector<std::string> moves = Words(row);
    for (size_t i = 0; i < moves.size(); i++) {
      std::string move = moves[i];
      bool playable = move.back() != '?';
      if (!playable) move.pop_back();
      EXPECT_EQ(Offers(Probe(FenAfter(moves, i)), move), playable) << row << " at ply " << i;
      moves[i] = move;
    }
  }
  // The transposed position is found from both move orders, its move listed once.
  EXPECT_EQ(Probe(FenAfter({"c2c4", "g8f6", "d2d4"}, 3)), Moves({"e7e6"}));
}

TEST_F(BookBuilder, AvoidedRowsStayInTheTreeButAreNotChosen) {
  BookBuildOptions options;
  options.avoid = {"A00"};
  Build("g2g4 d7d5 f1g2   # A00 Grob\n"
        "e2e4 d7d5 e4d5   # A00 made up, through a playable first move\n"
        "e2e4 e7e5 g1f3   # C40\n",
        options);
  EXPECT_EQ(Probe(START_FEN), Moves({"e2e4"}));
  EXPECT_EQ(Probe(FenAfter({"e2e4"}, 1)), Moves({"e7e5"}));
  EXPECT_EQ(Probe(FenAfter({"g2g4"}, 1)), Moves{});
}

TEST_F(BookBuilder, RefusesRowsThatAreNotLegalLines) {
  std::string knightDance;
  const char *shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i <= BOOK_MAX_LINE; i++) knightDance += std::string(shuffle[i % 4]) + " ";
  struct Case {
    std::string text;
    const char *row;
  } cases[] = {
      {"e2e4 e7e5\n# a note\ne2e5 e7e5\n", "row 3:"},
      {"e2e4 e7e5 g1f3\n\nd2d4 d7d5 e1g1\n", "row 3:"},  // castling through pieces
      {"e7e5\n", "row 1:"},                             // Black cannot start
      {"e2e4 e7e5 e4e5\n", "row 1:"},                   // blocked pawn
      {"e2e4 e7e5 g1f3x\n", "row 1:"},                  // a move word with junk after it
      {"e2e4 e7\n", "row 1:"},
      {"e2e4\n" + knightDance + "\n", "row 2:"},        // deeper than the probe's line stack
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> book;
    std::string error;
    EXPECT_EQ(BuildBookFromText(c.text, {}, book, error), -1) << c.text;
    EXPECT_EQ(error.rfind(c.row, 0), 0u) << error;
  }
}

std::vector<char> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(BookBuilder, CommittedBooksAreRemadeByteForByte) {
  std::string error;
  ASSERT_EQ(BuildAllBooks(std::string(TOLVANE_SOURCE_DIR) + "/tools/books", dir_, error), 0) << error;
  for (const char *name : {"random1.bin", "random2.bin", "mainbook.bin", "tourbook.bin"}) {
    std::vector<char> committed = ReadAll(std::string(TOLVANE_RUNTIME_DIR) + "/" + name);
    EXPECT_FALSE(committed.empty()) << name;
    EXPECT_TRUE(ReadAll(Path(name)) == committed) << name << " differs: run tools/make-books.sh";
  }

  // The main book answers from the start position (its irregular first moves
  // are never offered), and the tournament book comes first.
  LoadBookFilesFrom(dir_.c_str());
  Moves tour = Probe(START_FEN);
  EXPECT_FALSE(tour.empty());
  std::filesystem::remove(Path("tourbook.bin"));
  LoadBookFilesFrom(dir_.c_str());
  Moves main = Probe(START_FEN);
  EXPECT_TRUE(Offers(main, "e2e4") && Offers(main, "d2d4"));
  for (const char *offbeat : {"g2g4", "b2b4", "h2h4", "f2f3", "a2a3"}) EXPECT_FALSE(Offers(main, offbeat)) << offbeat;
}

TEST(BookEngine, PlaysBookMovesAtOnceFromTheRuntimeFiles) {
  std::string dir = MakeTempDir();
  CopyRuntimeFiles(dir);
  {
    EngineProcess engine(dir, "logfile=1\nhashsize=16\n");
    engine.Send("xboard");
    engine.Send("protover 2");
    engine.Send("new");
    engine.Send("e2e4");  // the engine plays Black
    std::string reply = engine.WaitForPrefix("move ", 10000);
    EXPECT_FALSE(reply.empty());
    engine.Send("quit");
    engine.Wait(10000);
  }
  std::string log;
  for (const auto &entry : std::filesystem::directory_iterator(dir + "/logs")) {
    std::vector<char> bytes = ReadAll(entry.path().string());
    log.append(bytes.begin(), bytes.end());
  }
  EXPECT_NE(log.find("< book move "), std::string::npos) << log;
  RemoveTempDir(dir);
}

}  // namespace

// Probing hand-made book files: the tree walk, parity, the playable bit, the
// book board's special moves, the choice rule and malformed files.
#include <cstring>

#include "book/book_fixture.h"

namespace {

const char *AFTER_E4_FEN = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3";

// 1.e4 e5 and 1.e4 c5 in three records.
std::vector<uint8_t> ThreeRecords() { return {0x4C, 0x5C, 0xB4, 0x64, 0xF2, 0x62}; }

using BookProbe = BookFolder;

TEST_F(BookProbe, ThreeRecordTreeGivesBothLinesWithParity) {
  Load(ThreeRecords());
  ASSERT_EQ(nBookAvailable, 1);
  for (int i = 0; i < 5; i++) {
    std::string answer;
    EXPECT_EQ(Probe(START_FEN, &answer), Moves({"e2e4"}));  // listed once although two lines pass
    EXPECT_EQ(answer, "e2e4");
    EXPECT_STREQ(szBookFrom, "E2");
    EXPECT_STREQ(szBookTo, "E4");
  }
  std::string answer;
  EXPECT_EQ(Probe(AFTER_E4_FEN, &answer), Moves({"e7e5", "c7c5"}));
  EXPECT_TRUE(answer == "e7e5" || answer == "c7c5") << answer;
  // The same placement with White to move is reached at no white ply.
  EXPECT_EQ(Probe("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", &answer), Moves{});
  EXPECT_EQ(answer, "");
}

TEST(BookChoice, WeightsByPlace) {
  struct Case {
    int count;
    uint32_t r;
    int expected;
  } cases[] = {
      {1, 0, 0},   {1, 63, 0},  {2, 0, 0},    {2, 8, 0},    {2, 9, 1},   {2, 12, 1},
      {2, 13, 0},  {2, 20, 0},  {2, 21, 1},   {2, 24, 1},   {2, 25, 0},  {2, 63, 0},
      {2, 64, 0},  // only the low six bits count
      {2, 0xFFFFFFFFu, 0},
      {3, 14, 2},  {3, 15, 0},  {5, 15, 3},   {5, 16, 4},   {5, 17, 0},  {5, 63, 3},
      {16, 21, 9},  // 8+4+2+1+1+1+1+1+1+1 = 21 ends at the tenth place
      {16, 29, 0},  // a pass takes 8+4+2+1x10 = 24: places 14..16 weigh nothing
      {20, 29, 0},  // candidates past the sixteenth do not exist
      {0, 5, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(BookChoose(c.count, c.r), c.expected) << c.count << " " << c.r;
}

TEST_F(BookProbe, OnlyTheFirstMatchOfALineCountsAndOnlyIfPlayable) {
  // The start position recurs after the knights return; its first move is not playable.
  Load(Records({{"g1f3", BOOK_FROM_LAST, 0}, {"g8f6", BOOK_FROM_LAST, BOOK_TO_PLAY}, {"f3g1", BOOK_FROM_LAST, BOOK_TO_PLAY},
                {"f6g8", BOOK_FROM_LAST, BOOK_TO_PLAY}, {"e2e4", BOOK_FROM_LAST | BOOK_FROM_END, BOOK_TO_PLAY}}));
  EXPECT_EQ(Probe(START_FEN), Moves{});

  // A to-byte with bit 7 set counts as playable too.
  Load(Records({{"d2d4", BOOK_FROM_LAST | BOOK_FROM_END, 0x80}}));
  EXPECT_EQ(Probe(START_FEN), Moves({"d2d4"}));
}

TEST_F(BookProbe, TranspositionsCastlingAndEnPassantOnTheBookBoard) {
  struct Case {
    std::vector<std::string> line;
    const char *fen;
    const char *expected;
  } cases[] = {
      // 1.c4 Nf6 2.d4 reaches the line 1.d4 Nf6 2.c4.
      {{"d2d4", "g8f6", "c2c4", "e7e6"}, "rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq -", "e7e6"},
      // White castles king side: the rook must reach f1.
      {{"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1", "f8c5"},
       "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq -", "f8c5"},
      // Black castles queen side: the rook must reach d8.
      {{"d2d4", "d7d5", "c2c4", "b8c6", "b1c3", "c8f5", "g1f3", "d8d7", "e2e3", "e8c8", "f1d3"},
       "2kr1bnr/pppqpppp/2n5/3p1b2/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ -", "f1d3"},
      // En passant: the captured pawn leaves d5.
      {{"e2e4", "g8f6", "e4e5", "d7d5", "e5d6", "e7d6"},
       "rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq -", "e7d6"},
  };
  for (const Case &c : cases) {
    Load(SingleLine(c.line));
    EXPECT_EQ(Probe(c.fen), Moves({c.expected})) << c.fen;
  }
}

TEST_F(BookProbe, TournamentBookComesFirstAndNeedsTheMainBook) {
  std::vector<uint8_t> endMarker = {0xFF, 0xFF};
  std::vector<uint8_t> main = SingleLine({"e2e4", "e7e5"});
  Load(main, SingleLine({"d2d4", "d7d5"}) + endMarker);
  EXPECT_EQ(Probe(START_FEN), Moves({"d2d4"}));
  EXPECT_EQ(Probe(AFTER_E4_FEN), Moves({"e7e5"}));  // nothing in the tournament book: main book

  Load(main, endMarker);  // an empty tournament book
  EXPECT_EQ(Probe(START_FEN), Moves({"e2e4"}));

  Load(main, SingleLine({"d2d4", "d7d5"}) + endMarker);
  std::filesystem::remove(Path("mainbook.bin"));
  EXPECT_EQ(Probe(START_FEN), Moves{});
}

TEST_F(BookProbe, MalformedBooksNeitherOverrunNorHang) {
  // A main book that ends inside a record still gives its whole records.
  std::vector<uint8_t> truncated = ThreeRecords();
  truncated.push_back(0x4C);
  Load(truncated);
  EXPECT_EQ(Probe(AFTER_E4_FEN), Moves({"e7e5", "c7c5"}));

  // A line far deeper than the line stack, then a normal line.
  std::vector<Rec> deep;
  const char *shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 300; i++) deep.push_back({shuffle[i % 4], BOOK_FROM_LAST | (i == 299 ? BOOK_FROM_END : 0), BOOK_TO_PLAY});
  deep.push_back({"e2e4", BOOK_FROM_LAST | BOOK_FROM_END, BOOK_TO_PLAY});
  Load(Records(deep));
  EXPECT_EQ(Probe(START_FEN), Moves({"g1f3", "e2e4"}));

  // More than sixteen moves at one position: the first sixteen are kept.
  const char *roots[] = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                         "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
  std::vector<Rec> wide;
  for (int i = 0; i < 20; i++) wide.push_back({roots[i], BOOK_FROM_END | (i == 19 ? BOOK_FROM_LAST : 0), BOOK_TO_PLAY});
  Load(Records(wide));
  EXPECT_EQ(Probe(START_FEN), Moves(roots, roots + BOOK_MAX_CANDIDATES));

  // Moves that would drag a rook or a captured pawn off the board (kings
  // jumping two files towards the edge, pawns stepping diagonally to the last rank).
  Load(SingleLine({"e1f1", "e8d8", "f1h1", "d8b8", "b1c3", "g8f6", "a2b1", "h7g8", "e2e4"}));
  EXPECT_EQ(Probe(START_FEN), Moves({"e1f1"}));
  for (int cell = 0; cell < BOOK_CELLS; cell++)
    if (!BookCellIsReal(cell)) {
      EXPECT_EQ(BookBoard[cell], 0) << cell;
    }
}

TEST_F(BookProbe, OversizedTournamentBookIsCutAtItsBuffer) {
  // 60,000 sibling records: the part past 100,000 bytes offers d2d4 and is never read.
  std::vector<Rec> recs;
  for (int i = 0; i < 60000; i++) recs.push_back({i < 50000 ? "e2e4" : "d2d4", BOOK_FROM_END | (i == 59999 ? BOOK_FROM_LAST : 0), BOOK_TO_PLAY});
  Load(SingleLine({"c2c4"}), Records(recs) + std::vector<uint8_t>{0xFF, 0xFF});
  EXPECT_EQ(Probe(START_FEN), Moves({"e2e4"}));

  // Files too short to hold even the end marker count as empty.
  Load(SingleLine({"c2c4"}), {0x4C});
  EXPECT_EQ(Probe(START_FEN), Moves({"c2c4"}));
}

TEST_F(BookProbe, MissingOrShortRandomTablesMeanNoBook) {
  std::filesystem::resize_file(Path("random2.bin"), 100);
  Load(ThreeRecords(), SingleLine({"d2d4"}) + std::vector<uint8_t>{0xFF, 0xFF});
  EXPECT_EQ(nBookAvailable, 0);
  EXPECT_EQ(Probe(START_FEN), Moves{});
  EXPECT_STREQ(szBookFrom, "");

  std::filesystem::remove(Path("random1.bin"));
  Load(ThreeRecords());
  EXPECT_EQ(nBookAvailable, 0);
  EXPECT_EQ(Probe(START_FEN), Moves{});
}

TEST_F(BookProbe, MalformedFenEndsTheProbeWithoutMove) {
  Load(SingleLine({"e2e4"}));
  const char *bad[] = {
      "",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w KQkq -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq -",
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN8 w KQkq -",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq -",
  };
  for (const char *fen : bad) EXPECT_EQ(Probe(fen), Moves{}) << fen;
  EXPECT_EQ(Probe(START_FEN), Moves({"e2e4"}));

  // A buffer without its terminating zero is read no further than its end.
  memset(szBookFen, '/', sizeof szBookFen);
  ProbeBook();
  EXPECT_EQ(nBookCandidates, 0);
}

}  // namespace

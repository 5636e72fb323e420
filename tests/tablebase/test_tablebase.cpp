// Tablebase set-up and probing over the 3-piece Gaviota files Debian ships.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

#include "board/board.h"
#include "shell/shell.h"
#include "tablebase/tablebase.h"

namespace {

const char *const GTB4_FOLDER = "/usr/share/gaviotatb/gtb4";

void Configure(const char *folders, int compression) {
  snprintf(szEgtbFolder, sizeof szEgtbFolder, "%s", folders);
  nEgtbCompression = compression;
  nLog = 0;
}

Position FromFen(const char *fen) {
  Position pos;
  int moveNumber = 0;
  EXPECT_EQ(ReadFen(fen, pos, &moveNumber), 0) << fen;
  return pos;
}

// Everything written to file descriptors 1 and 2 while f runs.
std::string CaptureStdio(const std::function<void()> &f) {
  fflush(stdout);
  fflush(stderr);
  FILE *sink = tmpfile();
  int out = dup(1), err = dup(2);
  dup2(fileno(sink), 1);
  dup2(fileno(sink), 2);
  f();
  fflush(stdout);
  fflush(stderr);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  std::string text;
  rewind(sink);
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, sink)) > 0) text.append(buf, n);
  fclose(sink);
  return text;
}

class TablebaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }
  void TearDown() override { ShutdownTablebases(); }
};

TEST_F(TablebaseTest, SquaresAndPiecesInLibraryNumbering) {
  struct { int sq; unsigned lib; } squares[] = {
      {0, 56}, {7, 63}, {56, 0}, {63, 7}, {52, 12}, {27, 35}};
  for (auto &c : squares) EXPECT_EQ(TablebaseSquare(c.sq), c.lib) << c.sq;
  const unsigned char pieces[6] = {6, 5, 4, 3, 2, 1};  // K Q R B N P
  for (int t = KING; t <= PAWN; t++) EXPECT_EQ(TablebasePiece(t), pieces[t]) << t;

  // Lists follow the board from a8 to h1, each with its end mark.
  TablebaseInput in;
  ASSERT_TRUE(BuildTablebaseInput(FromFen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"), in));
  const unsigned ws[] = {36, 4, 64}, bs[] = {60, 35, 64};
  const unsigned char wp[] = {1, 6, 0}, bp[] = {6, 1, 0};
  EXPECT_EQ(0, memcmp(in.nWhiteSquares, ws, sizeof ws));
  EXPECT_EQ(0, memcmp(in.nBlackSquares, bs, sizeof bs));
  EXPECT_EQ(0, memcmp(in.nWhitePieces, wp, sizeof wp));
  EXPECT_EQ(0, memcmp(in.nBlackPieces, bp, sizeof bp));
  EXPECT_EQ(in.nSide, 0u);
}

TEST_F(TablebaseTest, EnPassantSquareIsTheSquarePassedOver) {
  struct { int side, epSquare; unsigned lib; } cases[] = {
      {0, 27, 43},    // black d7-d5, White to move: d6
      {1, 36, 20},    // white e2-e4, Black to move: e3
      {0, 24, 40},    // black a7-a5: a6
      {1, 39, 23},    // white h2-h4: h3
      {0, 255, 64},   // none
      {0, 36, 64},    // a pawn of the side to move cannot have just double-stepped
      {1, 27, 64},
      {0, 1000, 64},  // out of the board
  };
  Position pos = FromFen("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
  for (auto &c : cases) {
    pos.nSideToMove = c.side;
    pos.nEpSquare = c.epSquare;
    TablebaseInput in;
    ASSERT_TRUE(BuildTablebaseInput(pos, in));
    EXPECT_EQ(in.nSide, (unsigned)c.side);
    EXPECT_EQ(in.nEpSquare, c.lib) << c.side << " " << c.epSquare;
  }
}

TEST_F(TablebaseTest, PositionsTheLibraryCannotTakeAreNeverProbed) {
  Configure(GTB4_FOLDER, 4);
  InitTablebases();
  nEgtbAvailable = 1;
  Position sixPieces = FromFen("4k3/4p3/8/8/8/8/3PPP2/4K3 w - - 0 1");
  Position pawnOnBackRank = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  pawnOnBackRank.nBoard[3] = PAWN | WHITE;
  Position twoKings = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  twoKings.nBoard[0] = KING | WHITE;
  Position noKing = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  noKing.nBoard[60] = QUEEN | WHITE;
  Position badCode = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  badCode.nBoard[20] = 7 | BLACK;
  Position crowded = FromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  for (int sq = 8; sq < 48; sq++) crowded.nBoard[sq] = QUEEN | WHITE;
  for (const Position *pos : {&sixPieces, &pawnOnBackRank, &twoKings, &noKing, &badCode, &crowded}) {
    TablebaseInput in;
    EXPECT_FALSE(BuildTablebaseInput(*pos, in));
    EXPECT_EQ(ProbeTablebase(*pos, 0), 1);
    EXPECT_EQ(ProbeTablebase(*pos, 1), 1);
  }
}

TEST_F(TablebaseTest, ProbesGiveDistanceToMateFromTheSideToMove) {
  Configure(GTB4_FOLDER, 4);
  InitTablebases();
  EXPECT_EQ(nEgtbAvailable, 0);  // no five-piece files: not used in play
  nEgtbAvailable = 1;
  struct { const char *fen; int score; } cases[] = {
      {"7k/8/6K1/8/8/8/Q7/8 w - - 0 1", 32767 - 1},   // Qa8 mates
      {"Q6k/8/6K1/8/8/8/8/8 b - - 0 1", 0 - 32767},   // mated already
      {"7k/8/6K1/8/8/8/8/Q7 b - - 0 1", 2 - 32767},   // Kg8 Qa8 mate
      {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 32767 - 1},   // Rh8 mates
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 32767 - 43},
      {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", 32767 - 43}, // the same, colours swapped
      {"8/8/8/8/8/8/3kP3/7K b - - 0 1", 0},           // the pawn falls
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", 0},           // stalemate
      {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", 0},          // a lone bishop cannot mate
  };
  for (auto &c : cases) {
    Position pos = FromFen(c.fen);
    EXPECT_EQ(ProbeTablebase(pos, 0), c.score) << c.fen;
    // The blocking probe has filled the cache, so the cache-only probe agrees.
    EXPECT_EQ(ProbeTablebase(pos, 1), c.score) << c.fen;
  }
}

TEST_F(TablebaseTest, IllegalPositionAnswerIsReportedAndCountsAsNoAnswer) {
  Configure(GTB4_FOLDER, 4);
  InitTablebases();
  nEgtbAvailable = 1;
  // White to move with Black already in check (FEN reading refuses it, so the
  // side is turned by hand): the library answers "forbidden".
  Position pos = FromFen("7k/8/6K1/8/8/8/8/Q7 b - - 0 1");
  pos.nSideToMove = 0;
  int score = 0;
  std::string printed = CaptureStdio([&] { score = ProbeTablebase(pos, 0); });
  EXPECT_EQ(score, 1);
  EXPECT_EQ(printed, "#FATAL ERROR, This should never be reached\n");
}

TEST_F(TablebaseTest, WithoutUsableFilesNothingIsPrintedAndProbesSayNotInUse) {
  struct { const char *folders; int compression; } cases[] = {
      {"/nonexistent/tablebases", 4},
      {"", 4},
      {";;/nonexistent/a;/nonexistent/b;", 4},
      {GTB4_FOLDER, 2},   // files of another scheme
      {GTB4_FOLDER, 4},   // found, but no five-piece files
  };
  Position kqk = FromFen("7k/8/6K1/8/8/8/Q7/8 w - - 0 1");
  for (auto &c : cases) {
    Configure(c.folders, c.compression);
    std::string printed = CaptureStdio([] { InitTablebases(); });
    EXPECT_EQ(printed, "") << c.folders;
    EXPECT_EQ(nEgtbAvailable, 0) << c.folders;
    EXPECT_EQ(ProbeTablebase(kqk, 0), -1);
    EXPECT_EQ(ProbeTablebase(kqk, 1), -1);
    ShutdownTablebases();
  }
}

TEST_F(TablebaseTest, FolderListIsSplitAtSemicolons) {
  Configure("/nonexistent/a;;/usr/share/gaviotatb/gtb4;", 4);
  InitTablebases();
  nEgtbAvailable = 1;
  EXPECT_EQ(ProbeTablebase(FromFen("k7/8/1K6/8/8/8/8/7R w - - 0 1"), 0), 32766);
}

TEST_F(TablebaseTest, ShutdownIsSafeTwiceAndStopsProbing) {
  ShutdownTablebases();
  Configure(GTB4_FOLDER, 4);
  InitTablebases();
  ShutdownTablebases();
  ShutdownTablebases();
  nEgtbAvailable = 1;  // even forced on, a shut-down library is not probed
  EXPECT_EQ(ProbeTablebase(FromFen("k7/8/1K6/8/8/8/8/7R w - - 0 1"), 0), -1);
}

}  // namespace

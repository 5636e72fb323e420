// Move generation: the fixed order, flags and scores, and agreement with the
// plain reference generator (every pseudo-legal move put on the board) over
// many positions reached by random play.
#include <cctype>
#include <cstring>
#include <random>

#include "board_fixture.h"
#include "support/test_env.h"

namespace {

class MoveGenTest : public BoardTest {};

std::string Describe(const Move &m) {
  char buf[16];
  return std::string(MoveText(buf, m, 0)) + " flags " + std::to_string(m.nFlags) + " score " + std::to_string(m.nScore);
}

// Both generators, both modes, must give identical lists, and the count-only
// generator the same number; the position must come back unchanged.
void ExpectSameAsReference(Position &pos, const char *where) {
  for (int capturesOnly = 0; capturesOnly < 2; ++capturesOnly) {
    Move fast[MAX_MOVES], slow[1024];
    Position before = pos;
    int nFast = GenerateMoves(pos, fast, capturesOnly);
    ASSERT_EQ(0, memcmp(&before, &pos, sizeof pos)) << where;
    int nSlow = ReferenceGenerate(pos, slow, capturesOnly);
    ASSERT_EQ(nFast, nSlow) << where << " capturesOnly " << capturesOnly;
    if (!capturesOnly) {
      ASSERT_EQ(CountLegalMoves(pos), nSlow) << where << " (count only)";
    }
    for (int i = 0; i < nFast; ++i)
      ASSERT_EQ(Describe(fast[i]), Describe(slow[i])) << where << " capturesOnly " << capturesOnly << " index " << i;
  }
}

TEST_F(MoveGenTest, StartPositionOrder) {
  Position pos;
  SetStartPosition(pos);
  Move list[MAX_MOVES];
  int n = GenerateMoves(pos, list, 0);
  std::vector<std::string> expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a4", "a2a3", "b2b4", "b2b3", "c2c4", "c2c3",
                                       "d2d4", "d2d3", "e2e4", "e2e3", "f2f4", "f2f3", "g2g4", "g2g3", "h2h4", "h2h3"};
  EXPECT_EQ(MoveTexts(list, n), expected);
  EXPECT_EQ(GenerateMoves(pos, list, 1), 0);
}

// Positions chosen for one feature each: every move in generation order as
// "text:flags" plus ":score" for captures.
TEST_F(MoveGenTest, SpecialMovesFlagsAndScores) {
  struct Case {
    const char *fen;
    int capturesOnly;
    std::vector<std::string> moves;
  } cases[] = {
      // Promotions queen to knight, pushes before captures by square; checks by the new piece.
      {"1r2k3/P7/8/8/8/8/8/K7 w - - 0 1", 1,
       {"a7a8Q:65", "a7a8R:66", "a7a8B:67", "a7a8N:68", "a7b8Q:449:2105052", "a7b8R:450:2105052",
        "a7b8B:323:2105052", "a7b8N:324:2105052"}},
      {"8/4P1k1/8/8/8/8/8/K7 w - - 0 1", 1, {"e7e8Q:65", "e7e8R:66", "e7e8B:67", "e7e8N:196"}},
      // En passant right after the double step: EP|CAPTURE, scored as pawn takes pawn.
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 1, {"d4e3:264:2098652"}},
      // King, then rook moves, then castling; the castling rook gives check.
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 0,
       {"e1d2:0", "e1e2:0", "e1f2:0", "e1d1:0", "e1f1:0", "h1h8:128", "h1h7:0", "h1h6:0", "h1h5:0", "h1h4:0",
        "h1h3:0", "h1h2:0", "h1f1:128", "h1g1:0", "e1g1:160"}},
      // In check: no castling although the rights are there.
      {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", 0, {"e1e2:256:2095152", "e1d1:0", "e1f1:0"}},
      // A pinned rook moves only along the pin line.
      {"4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1", 0,
       {"e1d2:0", "e1f2:0", "e1d1:0", "e1f1:0", "e2e4:384:2104652", "e2e3:0"}},
      // The knight's capture uncovers the rook's check.
      {"4k3/8/8/8/8/2p5/4N3/4R1K1 w - - 0 1", 1, {"e2c3:384:2098432"}},
  };
  for (const Case &c : cases) {
    Position pos;
    if (!LoadFen(c.fen, pos)) continue;
    Move list[MAX_MOVES];
    int n = GenerateMoves(pos, list, c.capturesOnly);
    std::vector<std::string> got;
    char buf[16];
    for (int i = 0; i < n; ++i) {
      std::string s = std::string(MoveText(buf, list[i], 0)) + ":" + std::to_string(list[i].nFlags);
      if (list[i].nScore) s += ":" + std::to_string(list[i].nScore);
      got.push_back(s);
    }
    EXPECT_EQ(got, c.moves) << c.fen;
    ExpectSameAsReference(pos, c.fen);
  }
}

// Random play from varied starts; at every node the fast generator must equal
// the reference, and the in-check flag kept by make must be the truth.
TEST_F(MoveGenTest, MatchesReferenceOverRandomGames) {
  static const char *START_FENS[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
  };
  std::mt19937_64 rng(20261215);
  const int games = QuickTests() ? 12 : 120;
  long nodes = 0;
  for (int game = 0; game < games; ++game) {
    Position pos;
    if (!LoadFen(START_FENS[game % 7], pos)) continue;
    for (int ply = 0; ply < 160; ++ply) {
      ASSERT_EQ(pos.nInCheck, InCheck(pos, pos.nSideToMove)) << "game " << game << " ply " << ply;
      char fen[128];
      WriteFen(pos, fen);
      ExpectSameAsReference(pos, fen);
      if (HasFatalFailure()) return;
      ++nodes;
      Move list[MAX_MOVES];
      int n = GenerateMoves(pos, list, 0);
      if (n == 0) break;
      MakeMove(list[rng() % n], pos);
    }
  }
  EXPECT_GT(nodes, games * 40);
}

// Every node of a shallow tree from each perft position (pins, en passant,
// castling and promotion tricks) against the reference.
void CompareTree(Position &pos, int depth, const std::string &fen) {
  ExpectSameAsReference(pos, fen.c_str());
  if (depth == 0 || testing::Test::HasFatalFailure()) return;
  Move list[MAX_MOVES];
  int n = GenerateMoves(pos, list, 0);
  for (int i = 0; i < n; ++i) {
    MakeMove(list[i], pos);
    CompareTree(pos, depth - 1, fen);
    UnmakeMove(list[i], pos);
  }
}

TEST_F(MoveGenTest, MatchesReferenceOnPerftTrees) {
  std::vector<PerftCase> cases = LoadPerftCases();
  ASSERT_FALSE(cases.empty());
  for (const PerftCase &c : cases) {
    Position pos;
    if (!LoadFen(c.fen.c_str(), pos)) continue;
    CompareTree(pos, QuickTests() ? 1 : 2, c.fen);
    if (HasFatalFailure()) return;
  }
}

// A record built by hand (the FEN reader refuses 34 white pieces) with more
// moves than the list holds: the generator stops at the capacity.
TEST_F(MoveGenTest, NeverWritesPastTheListCapacity) {
  const char *placement = "knQQQQQQ/ppQ4Q/QQ5Q/Q6Q/Q6Q/Q6Q/Q6Q/BQQQQQQK";
  Position pos;
  memset(&pos, 0, sizeof pos);
  int sq = 0;
  for (const char *c = placement; *c; ++c) {
    if (*c == '/') continue;
    if (*c >= '1' && *c <= '8') {
      sq += *c - '0';
      continue;
    }
    int type = (int)(strchr("KQRBNP", toupper(*c)) - "KQRBNP");
    PutPiece(pos, MakeCode(type, islower(*c) ? 1 : 0), sq++);
  }
  pos.nEpSquare = NO_EP_SQUARE;
  pos.sigPosition = ComputeSignature(pos);
  Move slow[1024];
  ASSERT_GT(ReferenceGenerate(pos, slow, 0), MAX_MOVES);
  struct {
    Move list[MAX_MOVES];
    unsigned char guard[64];
  } buffer;
  memset(buffer.guard, 0xA5, sizeof buffer.guard);
  Position before = pos;
  EXPECT_EQ(GenerateMoves(pos, buffer.list, 0), MAX_MOVES);
  for (unsigned char b : buffer.guard) ASSERT_EQ(b, 0xA5);
  for (int i = 0; i < MAX_MOVES; ++i) EXPECT_EQ(Describe(buffer.list[i]), Describe(slow[i])) << i;
  EXPECT_EQ(0, memcmp(&before, &pos, sizeof pos));
}

}  // namespace

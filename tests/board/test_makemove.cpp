// Make and unmake: every field, the signature and the totals after each move,
// and the exact record back after each unmake.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>

#include "board_fixture.h"
#include "platform/score.h"
#include "support/test_env.h"

namespace {

class MakeMoveTest : public BoardTest {};

// Material and piece count recomputed from the board.
void ExpectTotalsMatchBoard(const Position &pos, const std::string &where) {
  int total[2] = {0, 0};
  for (int sq = 0; sq < 64; ++sq)
    if (pos.nBoard[sq] && TypeOf(pos.nBoard[sq]) != KING) total[ColourIndex(pos.nBoard[sq])] += nPieceValue[TypeOf(pos.nBoard[sq])];
  EXPECT_EQ(pos.twWhite, total[0]) << where;
  EXPECT_EQ(pos.twBlack, total[1]) << where;
  EXPECT_EQ(pos.nPieces, PopCountSoftware(pos.bbAll)) << where;
}

Move FindMove(Position &pos, const char *text) {
  Move list[MAX_MOVES];
  int n = GenerateMoves(pos, list, 0);
  int i = MatchMoveText(list, n, text);
  EXPECT_GE(i, 0) << text;
  return i >= 0 ? list[i] : Move{};
}

TEST_F(MakeMoveTest, EveryMoveOfRandomGamesRoundTrips) {
  static const char *START_FENS[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
  };
  std::mt19937_64 rng(7151);
  const int games = QuickTests() ? 8 : 60;
  for (int game = 0; game < games; ++game) {
    Position pos;
    if (!LoadFen(START_FENS[game % 4], pos)) continue;
    for (int ply = 0; ply < 200; ++ply) {
      Move list[MAX_MOVES];
      int n = GenerateMoves(pos, list, 0);
      if (n == 0) break;
      const Position before = pos;
      for (int i = 0; i < n; ++i) {
        Move m = list[i];
        const uint64_t predicted = SignatureAfter(pos, m);
        int captured = MakeMove(m, pos);
        std::string where = "game " + std::to_string(game) + " ply " + std::to_string(ply) + " move " + std::to_string(i);
        ASSERT_TRUE(PositionIsValid(pos)) << where;
        EXPECT_EQ(predicted, pos.sigPosition) << where;
        EXPECT_EQ(captured, m.nCaptured) << where;
        EXPECT_EQ(captured != 0, (m.nFlags & MF_CAPTURE) != 0) << where;
        ExpectTotalsMatchBoard(pos, where);
        UnmakeMove(m, pos);
        ASSERT_EQ(0, memcmp(&before, &pos, sizeof pos)) << where;
      }
      Move m = list[rng() % n];
      MakeMove(m, pos);
    }
  }
}

// Single moves with the fields each one must change.
TEST_F(MakeMoveTest, FieldsOfSpecialMoves) {
  struct Case {
    const char *fen;
    const char *move;
    const char *after;     // WriteFen of the position after the move
    int fifty, inCheck, whiteTotal, blackTotal, pieces;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0", 0, 0, 4030, 4030, 32},
      // A quiet piece move counts on; a pawn move or capture resets.
      {"4k3/8/8/8/8/8/8/R3K1N1 w Q - 7 1", "g1f3", "4k3/8/8/8/8/5N2/8/R3K3 b Q - 0 0", 8, 0, 820, 0, 4},
      // En passant removes the pawn beside, not on the target square.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 5 1", "e5d6", "4k3/8/3P4/8/8/8/8/4K3 b - - 0 0", 0, 0, 100, 0, 3},
      // Promotion with capture of the rook in the corner: black loses queen-side rights.
      {"r3k2r/1P6/8/8/8/8/8/4K3 w kq - 0 1", "b7a8N", "N3k2r/8/8/8/8/8/8/4K3 b k - 0 0", 0, 0, 320, 500, 4},
      // Castling moves the rook and drops both of White's rights; the rook gives check.
      {"5k2/8/8/8/8/8/8/R3K2R w KQ - 3 1", "e1g1", "5k2/8/8/8/8/8/8/R4RK1 b - - 0 0", 4, 1, 1000, 0, 4},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 0 0", 1, 0, 1000, 1000, 6},
      // A rook leaving a1, and a capture on h8, each clear one right only.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a2", "r3k2r/8/8/8/8/8/R7/4K2R b Kkq - 0 0", 1, 0, 1000, 1000, 6},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h8", "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 0", 0, 1, 1000, 500, 5},
      // The counter goes past 255 and comes back exactly.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 255 1", "a1a2", "4k3/8/8/8/8/8/R7/4K3 b - - 0 0", 256, 0, 500, 0, 3},
  };
  for (const Case &c : cases) {
    Position pos;
    if (!LoadFen(c.fen, pos)) continue;
    const Position before = pos;
    Move m = FindMove(pos, c.move);
    MakeMove(m, pos);
    char fen[128];
    EXPECT_STREQ(WriteFen(pos, fen), c.after) << c.move;
    EXPECT_EQ(pos.nFifty, c.fifty) << c.move;
    EXPECT_EQ(pos.nInCheck, c.inCheck) << c.move;
    EXPECT_EQ(pos.sigPosition, ComputeSignature(pos)) << c.move;
    EXPECT_EQ(pos.twWhite, c.whiteTotal) << c.move;
    EXPECT_EQ(pos.twBlack, c.blackTotal) << c.move;
    EXPECT_EQ(pos.nPieces, c.pieces) << c.move;
    // A second move on top, to carry the counter across 255 and back.
    Move list[MAX_MOVES];
    int n = GenerateMoves(pos, list, 0);
    if (n > 0) {
      MakeMove(list[0], pos);
      UnmakeMove(list[0], pos);
      EXPECT_EQ(pos.nFifty, c.fifty) << c.move;
    }
    UnmakeMove(m, pos);
    EXPECT_EQ(0, memcmp(&before, &pos, sizeof pos)) << c.move;
  }
}

TEST_F(MakeMoveTest, StartPositionAndSignatureKeys) {
  Position pos;
  SetStartPosition(pos);
  EXPECT_EQ(pos.bbSide[0], 0xffff000000000000ULL);
  EXPECT_EQ(pos.bbSide[1], 0x000000000000ffffULL);
  EXPECT_EQ(pos.bbPieces[PieceIndex(PAWN, 0)], 0x00ff000000000000ULL);
  EXPECT_EQ(pos.nCastle, 15);
  EXPECT_EQ(pos.nEpSquare, NO_EP_SQUARE);
  EXPECT_EQ(pos.twWhite, 4030);
  EXPECT_EQ(pos.twBlack, 4030);
  EXPECT_EQ(pos.nPieces, 32);
  EXPECT_TRUE(PositionIsValid(pos));
  char fen[128];
  EXPECT_STREQ(WriteFen(pos, fen), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");

  EXPECT_EQ(SignatureKeys[0], 0x914f40e90f970d7dULL);
  EXPECT_EQ(SignatureKeys[1], 0x0bf6f15d4b37b83dULL);
  EXPECT_EQ(SideKey(0), 0xc86cd3e7759239d6ULL);
  EXPECT_EQ(SideKey(1), 0xc24d2d2a3b71cd8dULL);
  // Side and castling keys enter the signature, the castling key of 0 included.
  Position other = pos;
  other.nSideToMove = 1;
  EXPECT_EQ(ComputeSignature(pos) ^ ComputeSignature(other), SideKey(0) ^ SideKey(1));
  other = pos;
  other.nCastle = 0;
  EXPECT_EQ(ComputeSignature(pos) ^ ComputeSignature(other), CastleKey(15) ^ CastleKey(0));
  EXPECT_NE(CastleKey(0), 0u);
}

// The invariant check must notice each kind of damage.
// A null move passes the turn: side, signature and en-passant square change,
// the fifty-move count goes on, and the undo gives back the position exactly.
// A table entry's move is asked for its signature before any legality test:
// whatever its squares and flags, the keys read stay inside their tables (the
// sanitizer build reports any read past them).
TEST_F(MakeMoveTest, SignatureAfterReadsInsideTheTablesForAnyRecord) {
  static const char *FENS[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3",
  };
  static const uint16_t FLAGS[] = {0, MF_EP, MF_CASTLE_K, MF_CASTLE_Q, MF_PROMOTION | 7, MF_PROMOTION | 6,
                                   MF_PROMOTION | QUEEN, 0xffff};
  for (const char *fen : FENS) {
    Position pos;
    ASSERT_TRUE(LoadFen(fen, pos));
    uint64_t any = 0;
    for (int from = 0; from < 256; ++from)
      for (int to = 0; to < 256; to += 3)
        for (uint16_t flags : FLAGS) {
          Move m{};
          m.nFrom = (uint8_t)from;
          m.nTo = (uint8_t)to;
          m.nFlags = flags;
          any ^= SignatureAfter(pos, m);
        }
    EXPECT_NE(any, 1u);   // keeps the loop's work
  }
}

TEST_F(MakeMoveTest, NullMoveRoundTrips) {
  Position pos;
  if (!LoadFen("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", pos)) return;
  const Position before = pos;
  const uint64_t predicted = SignatureAfterNull(pos);
  Move record;
  MakeNullMove(record, pos);
  EXPECT_EQ(pos.sigPosition, predicted);
  EXPECT_EQ(record.nFlags, MF_NULL);
  EXPECT_EQ(pos.nSideToMove, 0);
  EXPECT_EQ(pos.nEpSquare, NO_EP_SQUARE);
  EXPECT_EQ(pos.nFifty, 1);
  EXPECT_EQ(pos.sigPosition, ComputeSignature(pos));
  EXPECT_TRUE(PositionIsValid(pos));
  UnmakeNullMove(record, pos);
  EXPECT_EQ(std::memcmp(&pos, &before, sizeof pos), 0);
}

TEST_F(MakeMoveTest, PositionIsValidCatchesDamage) {
  Position good;
  SetStartPosition(good);
  struct Damage {
    const char *what;
    void (*apply)(Position &);
  } damages[] = {
      {"board and bitboard disagree", [](Position &p) { p.nBoard[40] = MakeCode(KNIGHT, 0); }},
      {"stale union", [](Position &p) { p.bbAll &= ~1ULL; }},
      {"second king", [](Position &p) { TakePiece(p, 59); PutPiece(p, MakeCode(KING, 0), 59); }},
      {"ep without pawn", [](Position &p) { p.nEpSquare = 36; }},
      {"castling without rook", [](Position &p) { TakePiece(p, 63); }},
      {"stale signature", [](Position &p) { p.sigPosition ^= 1; }},
      {"stale pawn signature", [](Position &p) { p.sigPawns ^= 1; }},
      {"wrong check flag", [](Position &p) { p.nInCheck = 1; }},
      // The totals the evaluation reads must describe the placement.
      {"stale white material", [](Position &p) { p.twWhite -= VALUE_PAWN; }},
      {"stale black material", [](Position &p) { p.twBlack += 1; }},
      {"stale piece count", [](Position &p) { p.nPieces--; }},
      {"captured piece still counted", [](Position &p) { TakePiece(p, 8); }},
  };
  const std::string keepTotals[] = {"stale white material", "stale black material", "stale piece count",
                                    "captured piece still counted"};
  for (const Damage &d : damages) {
    Position pos = good;
    SetTotals(pos);
    d.apply(pos);
    if (std::string(d.what) != "stale signature") pos.sigPosition = ComputeSignature(pos);
    if (std::string(d.what) != "stale pawn signature") pos.sigPawns = ComputePawnSignature(pos);
    // Other damage is tested on its own, with totals that fit the damaged board.
    if (std::find(std::begin(keepTotals), std::end(keepTotals), d.what) == std::end(keepTotals)) SetTotals(pos);
    EXPECT_FALSE(PositionIsValid(pos)) << d.what;
  }
  Position pos = good;
  SetTotals(pos);
  EXPECT_TRUE(PositionIsValid(pos));
}

}  // namespace

// Attack tables: the magic lookup against the line walk for every mask subset,
// and spot checks of the fixed tables.
#include <random>

#include "board_fixture.h"

namespace {

class AttackTest : public BoardTest {};

Bitboard Squares(std::initializer_list<int> list) {
  Bitboard b = 0;
  for (int sq : list) b |= 1ULL << sq;
  return b;
}

TEST_F(AttackTest, MagicLookupEqualsLineWalkForEverySubset) {
  for (int sq = 0; sq < 64; ++sq) {
    for (int rook = 0; rook < 2; ++rook) {
      const Magic &m = rook ? RookMagics[sq] : BishopMagics[sq];
      // The shift leaves one index bit for each mask bit: the 12-bit rook mask of square 0 gives
      // 52.
      EXPECT_EQ(m.shift, 64 - PopCountSoftware(m.mask)) << sq;
      Bitboard subset = 0;
      do {
        Bitboard fast = rook ? RookAttacks(sq, subset) : BishopAttacks(sq, subset);
        Bitboard slow = rook ? RookRayAttacks(sq, subset) : BishopRayAttacks(sq, subset);
        ASSERT_EQ(fast, slow) << (rook ? "rook " : "bishop ") << sq << " occupancy " << subset;
        // Squares outside the mask must not matter.
        Bitboard noisy = subset | ~m.mask;
        ASSERT_EQ(rook ? RookAttacks(sq, noisy) : BishopAttacks(sq, noisy), slow) << sq;
        // Steps to the next subset of the mask and wraps to 0 after the full one. Mask 5 gives 0,
        // 1, 4, 5, 0, so the test comes at the loop's end to let the empty subset run first.
        subset = (subset - m.mask) & m.mask;
      } while (subset);
    }
  }
  // Masks omit the far edge squares, since a piece there cannot shorten the ray: 7 and 56 are
  // missing here.
  EXPECT_EQ(RookMagics[0].mask, 0x000101010101017eULL);
  EXPECT_EQ(BishopMagics[0].mask, 0x0040201008040200ULL);
  EXPECT_EQ(RookMagics[27].mask, 0x0008080876080800ULL);
}

TEST_F(AttackTest, FixedTables) {
  EXPECT_EQ(RookAttacks(0, 0), bbRookLines[0]);
  EXPECT_EQ(PopCountSoftware(bbRookLines[0]), 14);
  // The blocker's own square 24 counts as attacked, and the walk stops there.
  EXPECT_EQ(RookAttacks(0, Squares({24})) & bbFile[0], Squares({8, 16, 24}));
  EXPECT_EQ(BishopAttacks(27, 0), bbBishopLines[27]);
  EXPECT_EQ(PopCountSoftware(bbBishopLines[27]), 13);

  EXPECT_EQ(bbPawnMoves[0][52], Squares({44, 36, 43, 45}));
  // On the a-file the left capture must not wrap round to 39.
  EXPECT_EQ(bbPawnMoves[0][48], Squares({40, 32, 41}));
  EXPECT_EQ(bbPawnMoves[1][12], Squares({20, 28, 19, 21}));
  for (int f = 0; f < 8; ++f)
    for (int colour = 0; colour < 2; ++colour) {
      EXPECT_EQ(bbPawnMoves[colour][f], 0u);
      EXPECT_EQ(bbPawnMoves[colour][56 + f], 0u);
    }
  // The index is the attacked square, and the result is where a pawn of that colour must stand to
  // attack it.
  EXPECT_EQ(bbPawnAttackers[0][36], Squares({43, 45}));
  EXPECT_EQ(bbPawnAttackers[1][36], Squares({27, 29}));
  // Three files times the six rows ahead of row 6 make 18.
  EXPECT_EQ(PopCountSoftware(bbPassedMask[0][52]), 18);
  EXPECT_EQ(bbPassedMask[0][52] & bbRank[6], 0u);
  EXPECT_EQ(bbPassedMask[1][52], Squares({59, 60, 61}));

  int kingTotal = 0, knightTotal = 0;
  for (int sq = 0; sq < 64; ++sq) {
    kingTotal += PopCountSoftware(bbKingAttacks[sq]);
    knightTotal += PopCountSoftware(bbKnightAttacks[sq]);
  }
  // 36 inner squares with 8 moves, 24 edge squares with 5 and 4 corners with 3: 288 + 120 + 12.
  EXPECT_EQ(kingTotal, 420);
  EXPECT_EQ(knightTotal, 336);
  EXPECT_EQ(bbKnightAttacks[0], Squares({10, 17}));

  EXPECT_EQ(bbBetween[0][63], Squares({9, 18, 27, 36, 45, 54}));
  EXPECT_EQ(bbBetween[60][56], Squares({57, 58, 59}));
  // Squares on no common line give an empty set, as do 0 and 10, a knight's move apart.
  EXPECT_EQ(bbBetween[0][10], 0u);
  // Unlike bbBetween, the line includes both given squares and runs on to the board's edges.
  EXPECT_EQ(bbLine[9][18], bbBetween[0][63] | Squares({0, 63}));
  EXPECT_EQ(bbLine[3][59], bbFile[3]);
}

TEST_F(AttackTest, PopCountBothWays) {
  std::mt19937_64 rng(99);
  std::vector<Bitboard> values = {0, ~0ULL, 1, 1ULL << 63, 0x8000000000000001ULL};
  // The AND of two draws sets about a quarter of the bits, giving sparser boards than one draw.
  for (int i = 0; i < 1000; ++i) values.push_back(rng() & rng());
  for (Bitboard b : values) {
    EXPECT_EQ(PopCountSoftware(b), __builtin_popcountll(b)) << b;
    // The hardware count is tried only where the processor flag allows it.
    if (nHasPopcnt) {
      EXPECT_EQ(PopCountHardware(b), __builtin_popcountll(b)) << b;
    }
    EXPECT_EQ(PopCount(b), __builtin_popcountll(b)) << b;
  }
}

TEST_F(AttackTest, InCheck) {
  Position pos;
  SetStartPosition(pos);
  EXPECT_EQ(InCheck(pos, 0), 0);
  EXPECT_EQ(InCheck(pos, 1), 0);
  ASSERT_EQ(ReadFen("4k3/8/8/8/8/5n2/8/4K3 w - -", pos, nullptr), 0);
  EXPECT_EQ(InCheck(pos, 0), 1);
  EXPECT_EQ(InCheck(pos, 1), 0);
  // The stored flag concerns the side to move, here White, whose king on e1 is attacked by the
  // knight on f3.
  EXPECT_EQ(pos.nInCheck, 1);
}

}  // namespace

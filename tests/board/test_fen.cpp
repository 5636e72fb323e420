// FEN reading and writing: accepted texts with what they must give, refused
// texts, and random damage to good texts that must never break the reader.
#include <climits>
#include <cstring>
#include <random>

#include "board_fixture.h"
#include "support/test_env.h"

namespace {

class FenTest : public BoardTest {};

TEST_F(FenTest, AcceptedTexts) {
  const std::string longTail = std::string(300, ' ') + "junk beyond the limit";
  struct Case {
    std::string fen;
    const char *written;  // WriteFen of the result
    int epSquare, fifty, moveNumber, inCheck;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", 255, 0, 1, 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0", 36, 0, 1, 0},
      // Placement only: White to move, the rights the placement allows.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
       255, 0, -1, 0},
      // Whole empty ranks as one number.
      {"rnbqkbnr/pppppppp/32/PPPPPPPP/RNBQKBNR w KQkq -", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
       255, 0, -1, 0},
      {"4k3/48/4K3 B - -", "4k3/8/8/8/8/8/8/4K3 b - - 0 0", 255, 0, -1, 0},
      // Counter keeps its low 8 bits; move numbers below 1 become 1, huge ones saturate.
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 300 0", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 0", 255, 44, 1, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 3 -5", "4k3/8/8/8/8/8/8/4K3 w - - 0 0", 255, 3, 1, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999", "4k3/8/8/8/8/8/8/4K3 w - - 0 0", 255, 0, INT_MAX, 0},
      // A well-formed en-passant field without the pawn behind it means none.
      {"4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 0", 255, 0, 1, 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 0", 27, 0, -1, 0},
      // Blanks of any kind and amount between fields; text past 255 characters is cut.
      {" \t4k3/8/8/8/8/8/8/4K3   b  -  -  3  12\r\n", "4k3/8/8/8/8/8/8/4K3 b - - 0 0", 255, 3, 12, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 7" + longTail, "4k3/8/8/8/8/8/8/4K3 w - - 0 0", 255, 0, 7, 0},
      // The side to move may be in check.
      {"4k3/4R3/8/8/8/8/8/4K3 b", "4k3/4R3/8/8/8/8/8/4K3 b - - 0 0", 255, 0, -1, 1},
      // A castling field stops at "-".
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq-Q -", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 0", 255, 0, -1, 0},
  };
  for (const Case &c : cases) {
    Position pos;
    int moveNumber = -1;
    ASSERT_EQ(ReadFen(c.fen.c_str(), pos, &moveNumber), 0) << c.fen;
    char buf[128];
    EXPECT_STREQ(WriteFen(pos, buf), c.written) << c.fen;
    EXPECT_EQ(pos.nEpSquare, c.epSquare) << c.fen;
    EXPECT_EQ(pos.nFifty, c.fifty) << c.fen;
    EXPECT_EQ(moveNumber, c.moveNumber) << c.fen;
    EXPECT_EQ(pos.nInCheck, c.inCheck) << c.fen;
    EXPECT_EQ(pos.sigPosition, ComputeSignature(pos)) << c.fen;
    EXPECT_TRUE(PositionIsValid(pos)) << c.fen;
    EXPECT_EQ(pos.nPieces, PopCountSoftware(pos.bbAll)) << c.fen;
  }
  // Totals of a read position.
  Position pos;
  ASSERT_EQ(ReadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", pos, nullptr), 0);
  EXPECT_EQ(pos.twWhite, 4030);
  EXPECT_EQ(pos.twBlack, 4030);
  EXPECT_EQ(pos.nPieces, 32);
}

TEST_F(FenTest, RefusedTexts) {
  const char *bad[] = {
      "",
      "   ",
      // Kings, piece and pawn counts, pawns on the back ranks.
      "8/8/8/8/8/8/8/8 w - -",
      "4k3/8/8/8/8/8/8/8 w - -",
      "4k3/8/8/8/8/8/8/4K2K w - -",
      "4k3/8/8/8/8/NNNNNNNN/NNNNNNNN/4K3 w - -",
      "4k3/8/8/8/P7/PPPPPPPP/8/4K3 w - -",
      "P3k3/8/8/8/8/8/8/4K3 w - -",
      "4k3/8/8/8/8/8/8/p3K3 w - -",
      // The side not to move stands in check.
      "4k3/4R3/8/8/8/8/8/4K3 w - -",
      // Anything that would run off the board.
      "9/4k3/8/8/8/8/8/4K3 w - -",
      "4k4/8/8/8/8/8/8/4K3 w - -",
      "4k3p/8/8/8/8/8/8/4K3 w - -",
      "44/4k3/8/8/8/8/8/4K3 w - -",
      "00/4k3/8/8/8/8/8/4K3 w - -",
      "4k3/16/16/16/16/4K3 w - -",
      "4k3/8/8/8/8/8/8/4K3/8 w - -",
      "4k3/8/8/8/8/8/8/4K3/ w - -",
      "4k3/8/8/8/8/8/8/4K38 w - -",
      // Missing, empty or short ranks: each would shift the pieces after it.
      "4k3/8/8/8/8/8/4K3 w - - 0 1",
      "4k3//8/8/8/8/8/4K3 w - - 0 1",
      "4k3/7/8/8/8/8/8/4K3 w - - 0 1",
      "4k/8/8/8/8/8/8/4K3 b - -",
      "4k3/8/8/8/8/8/8/4K2 w - -",
      "4k3/8/8/8/8/8/8/K w - -",
      "4k3/8/8/8/16/4K3 w - -",
      "4K3/4k3 w - -",
      // Letters, side, castling and en-passant fields.
      "4k3/8/8/8/8/8/8/4K2X w - -",
      "4k3/8/8/8/8/8/8/4K3 x - -",
      "4k3/8/8/8/8/8/8/3K4 w KQ -",
      "r3k2r/8/8/8/8/8/8/R3K2R w KZ -",
      "4k3/8/8/8/8/8/8/4K3 w - e9",
      "4k3/8/8/8/8/8/8/4K3 w - i6",
      "4k3/8/8/8/8/8/8/4K3 w - e6x",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d3",
      "4k3/8/8/8/3Pp3/8/8/4K3 b - d6",
  };
  for (const char *fen : bad) {
    Position pos;
    EXPECT_EQ(ReadFen(fen, pos, nullptr), -1) << fen;
  }
  Position pos;
  EXPECT_EQ(ReadFen(nullptr, pos, nullptr), -1);
  // A very long placement is cut at the limit, never overflows.
  std::string huge;
  for (int i = 0; i < 400; ++i) huge += "1/";
  EXPECT_EQ(ReadFen(huge.c_str(), pos, nullptr), -1);
}

// Random damage to good texts: the reader either refuses or yields a sound
// record that writes back to a text reading the same.
TEST_F(FenTest, DamagedTextsNeverBreakTheReader) {
  static const char *GOOD_FENS[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/pppppppp/32/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
  };
  static const char FEN_ALPHABET[] = "KQRBNPkqrbnp0123456789/ -wbabcdefgh36x";
  std::mt19937 rng(4242);
  const int rounds = QuickTests() ? 3000 : 30000;
  int accepted = 0;
  for (int i = 0; i < rounds; ++i) {
    std::string fen = GOOD_FENS[i % 3];
    for (int edits = 1 + rng() % 3; edits > 0; --edits) {
      size_t at = rng() % (fen.size() + 1);
      char c = FEN_ALPHABET[rng() % (sizeof FEN_ALPHABET - 1)];
      switch (rng() % 3) {
        case 0: fen.insert(fen.begin() + at, c); break;
        case 1: if (at < fen.size()) fen[at] = c; break;
        default: if (at < fen.size()) fen.erase(at, 1); break;
      }
    }
    Position pos;
    if (ReadFen(fen.c_str(), pos, nullptr) != 0) continue;
    ++accepted;
    ASSERT_TRUE(PositionIsValid(pos)) << fen;
    Move list[MAX_MOVES];
    GenerateMoves(pos, list, 0);
    char written[128];
    WriteFen(pos, written);
    Position again;
    ASSERT_EQ(ReadFen(written, again, nullptr), 0) << fen << " -> " << written;
    EXPECT_EQ(0, memcmp(&again.nBoard, &pos.nBoard, sizeof pos.nBoard)) << fen;
    EXPECT_EQ(again.sigPosition, pos.sigPosition) << fen;
  }
  EXPECT_GT(accepted, rounds / 20);
}

}  // namespace

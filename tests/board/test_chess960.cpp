// Chess960: perft against the published counts (tests/board/chess960-perft.txt),
// FEN in both castling forms, the castling rules and the signatures.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "board_fixture.h"
#include "support/test_env.h"

namespace {

class Chess960Test : public BoardTest {};

bool Load960(const char *fen, Position &pos) { return ReadFen(fen, pos, nullptr, 1) == 0; }

std::string FenOf(const Position &pos) {
  char buf[128];
  return WriteFen(pos, buf);
}

// The castling field of a FEN text.
std::string CastlingField(const std::string &fen) {
  size_t a = fen.find(' '), b = fen.find(' ', a + 1), c = fen.find(' ', b + 1);
  return fen.substr(b + 1, c - b - 1);
}

// The legal moves of pos in a move-text style.
std::vector<std::string> Texts(Position &pos, int style) {
  Move list[MAX_MOVES];
  int count = GenerateMoves(pos, list, 0);
  std::vector<std::string> texts;
  char buf[16];
  for (int i = 0; i < count; ++i) texts.push_back(MoveText(buf, list[i], style));
  return texts;
}

bool Has(const std::vector<std::string> &texts, const std::string &text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Makes the move written king-takes-rook and returns the FEN after it.
std::string After(Position &pos, const char *text) {
  Move list[MAX_MOVES];
  int count = GenerateMoves(pos, list, 0);
  int index = MatchMoveText(list, count, text, MOVE_TEXT_KING_TAKES_ROOK);
  EXPECT_GE(index, 0) << text;
  if (index < 0) return "";
  Move move = list[index];
  const uint64_t predicted = SignatureAfter(pos, move);
  MakeMove(move, pos);
  EXPECT_EQ(pos.sigPosition, ComputeSignature(pos)) << text;
  EXPECT_EQ(pos.sigPosition, predicted) << text;
  EXPECT_EQ(pos.sigPawns, ComputePawnSignature(pos)) << text;
  EXPECT_EQ(CountLegalMoves(pos), GenerateMoves(pos, list, 0)) << text;
  return FenOf(pos);
}

TEST_F(Chess960Test, PublishedPerftCountsAndPositionRestored) {
  std::string path = __FILE__;
  path = path.substr(0, path.find_last_of('/') + 1) + "chess960-perft.txt";
  std::ifstream in(path);
  // About ten million leaves a position at most; the sanitizer build, which
  // checks the whole record after every move, stays far below.
  const uint64_t maxLeaves = QuickTests() ? 20000 : 10000000;
  int positions = 0, run = 0;
  Position pos{}, before{};
  bool loaded = false;
  std::string fen;
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 4, "epd ") == 0) {
      if (loaded) {
        EXPECT_EQ(0, memcmp(&before, &pos, sizeof pos)) << fen;
      }
      fen = line.substr(4);
      loaded = Load960(fen.c_str(), pos);
      EXPECT_TRUE(loaded) << fen;
      before = pos;
      ++positions;
    } else if (loaded && line.compare(0, 6, "perft ") == 0) {
      int depth = 0;
      unsigned long long leaves = 0;
      if (sscanf(line.c_str() + 6, "%d %llu", &depth, &leaves) != 2 || leaves > maxLeaves) continue;
      EXPECT_EQ(Perft(depth, pos, 0), leaves) << fen << " depth " << depth;
      ++run;
    }
  }
  EXPECT_EQ(positions, 480) << path;
  EXPECT_GE(run, 480 * 2);
}

TEST_F(Chess960Test, FenFormsAreReadAndWrittenBack) {
  struct Case {
    const char *fen, *castling;
  };
  static const Case CASES[] = {
      // Shredder-FEN stays Shredder-FEN, standard layout included.
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", "HFhf"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "HAha"},
      // X-FEN: KQkq for the outermost rooks, a file for an inner one.
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1", "KQkq"},
      {"1r2k1rr/pppppppp/8/8/8/8/PPPPPPPP/1R2K1RR w GBgb - 0 1", "GBgb"},
      {"1r2k1rr/pppppppp/8/8/8/8/PPPPPPPP/1R2K1RR w GQgq - 0 1", "GQgq"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "KQkq"},
      // Double Fischer Random: different set-ups for the two sides.
      {"rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/BQRKRNNB w ECca - 0 1", "ECca"},
      {"rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/BQRKRNNB w Kq - 0 1", "Kq"},
      {"rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/BQRKRNNB w - - 0 1", "-"},
  };
  for (const Case &c : CASES) {
    Position pos;
    ASSERT_TRUE(Load960(c.fen, pos)) << c.fen;
    EXPECT_EQ(CastlingField(FenOf(pos)), c.castling) << c.fen;
  }
  // The same rights in both forms are the same position.
  Position shredder, xfen;
  ASSERT_TRUE(Load960("rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", shredder));
  ASSERT_TRUE(Load960("rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1", xfen));
  EXPECT_EQ(shredder.sigPosition, xfen.sigPosition);
  EXPECT_EQ(Perft(3, shredder, 0), Perft(3, xfen, 0));
}

TEST_F(Chess960Test, CastlingFieldsThatNameNoRookAreRefused) {
  struct Case {
    const char *fen;
    int result;
  };
  static const Case CASES[] = {
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w Gq - 0 1", -1},    // no rook on g1
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w Bq - 0 1", -1},    // b1 holds the king
      {"r6k/pppppppp/8/8/8/8/PPPPPPPP/R6K w K - 0 1", -1},       // no rook on the king's h-side
      {"k6r/pppppppp/8/8/8/8/PPPPPPPP/K6R w Q - 0 1", -1},       // none on its a-side
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK4RR w GH - 0 1", -1},   // two rooks for one wing
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w X - 0 1", -1},     // no such letter
      {"r6r/pppppppp/8/8/8/3K4/PPPPPPP1/R6R w A - 0 1", -1},     // the king off its home rank
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/R5RK w A - 0 1", 0},      // the king beside its rook: fine
      {"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w hA - 0 1", 0},     // any order
  };
  for (const Case &c : CASES) {
    Position pos;
    EXPECT_EQ(ReadFen(c.fen, pos, nullptr, 1), c.result) << c.fen;
  }
  // Standard chess keeps refusing what it refused.
  Position pos;
  EXPECT_EQ(ReadFen("rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", pos, nullptr), -1);
  EXPECT_EQ(ReadFen("rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1", pos, nullptr), -1);
}

TEST_F(Chess960Test, KingOrRookMayStayAndPiecesMaySwap) {
  struct Case {
    const char *fen, *move, *after;
  };
  static const Case CASES[] = {
      // The king stays on g1, the rook goes h1-f1.
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      // The rook stays on f1, the king goes e1-g1.
      {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      // King and rook swap squares.
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      // Queen side from b1: the king to c1, the rook a1-d1.
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      // Black, queen side: the king stays on c8, the rook goes b8-d8.
      {"1rk5/8/8/8/8/8/8/4K3 b b - 0 1", "c8b8", "2kr4/8/8/8/8/8/8/4K3 w - - 1 2"},
  };
  for (const Case &c : CASES) {
    Position pos;
    ASSERT_TRUE(Load960(c.fen, pos)) << c.fen;
    const Position before = pos;
    Move list[MAX_MOVES];
    int count = GenerateMoves(pos, list, 0);
    int index = MatchMoveText(list, count, c.move, MOVE_TEXT_KING_TAKES_ROOK);
    ASSERT_GE(index, 0) << c.fen << " " << c.move;
    Move move = list[index];
    MakeMove(move, pos);
    std::string fen = FenOf(pos);
    EXPECT_EQ(fen.substr(0, fen.size() - 4), std::string(c.after).substr(0, strlen(c.after) - 4)) << c.fen;
    UnmakeMove(move, pos);
    EXPECT_EQ(0, memcmp(&before, &pos, sizeof pos)) << c.fen;
  }
}

TEST_F(Chess960Test, CastlingNeedsEmptyPathsAndASafeKing) {
  struct Case {
    const char *fen, *move;
    bool legal;
  };
  static const Case CASES[] = {
      {"4k3/8/8/8/8/8/8/1R2K1NR w HB - 0 1", "e1h1", false},   // a knight on the king's path
      {"4k3/8/8/8/8/8/8/1RN1K2R w HB - 0 1", "e1b1", false},   // a knight on the rook's path
      {"4k3/8/8/8/8/8/8/NR2K2R w HB - 0 1", "e1b1", true},     // a knight beyond the rook
      {"4k3/8/8/8/8/8/8/1R2K2R w HB - 0 1", "e1b1", true},
      {"k4r2/8/8/8/8/8/8/1R2K2R w HB - 0 1", "e1h1", false},   // the king crosses f1
      {"k5r1/8/8/8/8/8/8/1R2K2R w HB - 0 1", "e1h1", false},    // the king lands on g1
      {"k7/7r/8/8/8/8/8/1R2K2R w HB - 0 1", "e1h1", true},     // only the rook passes an attacked square
      // The rook on b1 screens c1 from the queen on a1; once it has gone to d1, c1 is attacked.
      {"7k/8/8/8/8/8/8/qR4K1 w B - 0 1", "g1b1", false},
      {"7k/8/8/8/8/8/8/1R4K1 w B - 0 1", "g1b1", true},
      {"7k/8/8/8/8/8/8/1R4Kq w B - 0 1", "g1b1", false},       // in check
  };
  for (const Case &c : CASES) {
    Position pos;
    ASSERT_TRUE(Load960(c.fen, pos)) << c.fen;
    EXPECT_EQ(Has(Texts(pos, MOVE_TEXT_KING_TAKES_ROOK), c.move), c.legal) << c.fen << " " << c.move;
  }
}

TEST_F(Chess960Test, RightsAreLostAndSignaturesHoldTheRookFiles) {
  Position pos;
  // Two white rooks on the king side: the right belongs to one of them.
  ASSERT_TRUE(Load960("4k3/8/8/8/8/8/8/4K1RR w K - 0 1", pos));
  Position inner;
  ASSERT_TRUE(Load960("4k3/8/8/8/8/8/8/4K1RR w G - 0 1", inner));
  EXPECT_NE(pos.sigPosition, inner.sigPosition);
  EXPECT_EQ(CastlingField(FenOf(inner)), "G");
  EXPECT_EQ(CastlingField(After(inner, "h1h2")), "G");   // the other rook leaving keeps it
  EXPECT_EQ(CastlingField(After(pos, "g1g2")), "K");
  EXPECT_EQ(CastlingField(After(pos, "e8e7")), "K");
  EXPECT_EQ(CastlingField(After(pos, "h1h2")), "-");     // the right's rook leaving ends it

  // A rook taken at home, and the king moving.
  ASSERT_TRUE(Load960("1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", pos));
  EXPECT_EQ(CastlingField(After(pos, "b1b8")), "Gg");
  EXPECT_EQ(CastlingField(After(pos, "e8e7")), "G");
  EXPECT_EQ(CastlingField(After(pos, "e1e2")), "-");

  // Standard chess keeps its signatures; read as Chess960 it is the same position.
  Position standard, as960;
  ASSERT_TRUE(LoadFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", standard));
  ASSERT_TRUE(Load960("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", as960));
  EXPECT_EQ(standard.sigPosition, as960.sigPosition);
  EXPECT_EQ(as960.nCastle960, 0);
}

TEST_F(Chess960Test, CastlingTextStyles) {
  Position pos;
  ASSERT_TRUE(LoadFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", pos));
  std::vector<std::string> plain = Texts(pos, 0), takesRook = Texts(pos, MOVE_TEXT_KING_TAKES_ROOK),
                           oo = Texts(pos, MOVE_TEXT_CASTLE_OO);
  EXPECT_TRUE(Has(plain, "e1g1") && Has(plain, "e1c1"));
  EXPECT_TRUE(Has(takesRook, "e1h1") && Has(takesRook, "e1a1") && !Has(takesRook, "e1g1"));
  EXPECT_TRUE(Has(oo, "O-O") && Has(oo, "O-O-O"));
  ASSERT_TRUE(Load960("4k3/8/8/8/8/8/8/1R3KR1 w GB - 0 1", pos));
  plain = Texts(pos, 0);
  takesRook = Texts(pos, MOVE_TEXT_KING_TAKES_ROOK);
  EXPECT_TRUE(Has(takesRook, "f1g1") && Has(takesRook, "f1b1"));
  EXPECT_TRUE(Has(plain, "f1c1"));  // the king's two squares
  char buf[32];
  Move list[MAX_MOVES];
  int count = GenerateMoves(pos, list, 0);
  int index = MatchMoveText(list, count, "f1b1", MOVE_TEXT_KING_TAKES_ROOK);
  ASSERT_GE(index, 0);
  EXPECT_STREQ(MoveText(buf, list[index], MOVE_TEXT_PREFIX | MOVE_TEXT_CASTLE_OO), "move O-O-O");
}

}  // namespace

// Static evaluation and pawn structure: hand-derived scores for small
// positions, colour symmetry, the material draw rules and both caches.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "memory/hash.h"
#include "shell/shell.h"
#include "tablebase/tablebase.h"

namespace {

constexpr int FULL = 32768;

// Position from FEN with totals, piece count and signature set as after a game's moves.
Position Load(const std::string &fen) {
  Position pos;
  int moveNumber = 1;
  EXPECT_EQ(ReadFen(fen.c_str(), pos, &moveNumber), 0) << fen;
  return pos;
}

// The colour-mirrored twin: board flipped top to bottom, colours, side to move,
// castling rights and the en-passant rank swapped.
std::string MirrorFen(const std::string &fen) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start < fen.size()) {
    size_t end = fen.find(' ', start);
    if (end == std::string::npos) end = fen.size();
    fields.push_back(fen.substr(start, end - start));
    start = end + 1;
  }
  auto swapCase = [](std::string s) {
    for (char &c : s) c = isupper((unsigned char)c) ? (char)tolower(c) : (char)toupper(c);
    return s;
  };
  std::vector<std::string> ranks;
  for (size_t a = 0, b; a <= fields[0].size(); a = b + 1) {
    b = fields[0].find('/', a);
    if (b == std::string::npos) b = fields[0].size();
    ranks.push_back(fields[0].substr(a, b - a));
  }
  std::string board;
  for (size_t i = ranks.size(); i-- > 0;) board += swapCase(ranks[i]) + (i ? "/" : "");
  std::string castle = fields[2] == "-" ? "-" : "";
  for (char c : std::string("KQkq"))
    if (fields[2] != "-" && swapCase(fields[2]).find(c) != std::string::npos) castle += c;
  std::string ep = fields[3];
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  return board + " " + (fields[1] == "w" ? "b" : "w") + " " + castle + " " + ep + " 0 1";
}

class EvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAttackTables(); }

  void SetUp() override {
    savedEval_ = EvalHashTable;
    savedPawn_ = PawnHashTable;
    savedEgtb_ = nEgtbAvailable;
    savedLog_ = nLog;
    EvalHashTable = nullptr;
    PawnHashTable = nullptr;
    nEgtbAvailable = 0;
    nEvalVerbose = 0;
    nLog = 0;
  }
  void TearDown() override {
    EvalHashTable = savedEval_;
    PawnHashTable = savedPawn_;
    nEgtbAvailable = savedEgtb_;
    nLog = savedLog_;
    nEvalVerbose = 0;
  }

  // Switches both caches on with fresh, empty memory owned by the test, and
  // their statistics, which count while logging.
  void UseCaches() {
    nLog = 1;
    evalCache_ = std::vector<SharedSlot>(EVAL_HASH_SLOTS);
    pawnCache_ = std::vector<SharedSlot>(PAWN_HASH_SLOTS);
    EvalHashTable = evalCache_.data();
    PawnHashTable = pawnCache_.data();
  }

  // Loads fen and scores it for the side to move with the full window.
  static int Score(const std::string &fen) {
    Position pos = Load(fen);
    return Evaluate(pos, -FULL, FULL);
  }

  std::vector<SharedSlot> evalCache_;
  std::vector<SharedSlot> pawnCache_;

 private:
  SharedSlot *savedEval_ = nullptr;
  SharedSlot *savedPawn_ = nullptr;
  int savedEgtb_ = 0, savedLog_ = 0;
};

struct Derived {
  const char *what;
  const char *fen;
  int tablebases;   // value of nEgtbAvailable for the row
  int expected;     // White's point of view; White is to move in every row
};

// Each row isolates one term on top of terms that are easy to follow; the
// sum is spelled out term by term.
const Derived DERIVED_CASES[] = {
    // Rook e1: 500 material + 5 square + 2 x 13 mobility + 30 open file.
    // Pawnless -40 and +40 cancel; kings on endgame corner squares score 0.
    {"rook on an open file", "7k/8/8/8/8/8/8/K3R3 w - - 0 1", 1, 500 + 5 + 26 + 30},
    // Rook: 5 + 2 x 6 + 10 (only its own pawn on the file). Pawn e2: -20 square,
    // -5 isolated, +3 passed on its starting rank. Black has no pawn: +40.
    {"rook on a file with only its own pawn", "7k/8/8/8/8/8/4P3/K3R3 w - - 0 1", 0,
     600 + (5 + 12 + 10) - 20 + (-5 + 3) + 40},
    // Rook: 5 + 2 x 12 (e2..e7, d1..b1, f1..h1), nothing for the enemy pawn's file.
    // Black e7: square -20 (subtracted), isolated and passed on row 1: +5 -3.
    // White has no pawn: -40.
    {"rook on a file with an enemy pawn", "7k/4p3/8/8/8/8/8/K3R3 w - - 0 1", 0,
     400 + (5 + 24) + 20 + (5 - 3) - 40},
    // Knight e5: 20 square + 3 x 8 mobility + 12 outpost (pawn d4 behind it, no
    // black pawn able to chase it). Pawn d4: 20 square, -5 isolated, +15 passed,
    // +3 king distance (6 against 8). Black has no pawn: +40.
    {"outpost knight", "7k/8/8/4N3/3P4/8/8/K7 w - - 0 1", 0,
     420 + (20 + 24 + 12) + 20 + (-5 + 15 + 3) + 40},
    // Knight e5 with a black pawn on f7 that can chase it: no outpost bonus.
    // Knight 20 + 3 x 8; pawn d4 as above; black f7: square 10 (subtracted),
    // isolated +5, passed on row 1 -3.
    {"knight a pawn can chase", "7k/5p2/8/4N3/3P4/8/8/K7 w - - 0 1", 0,
     320 + (20 + 24) + 20 - 10 + (-5 + 15 + 3) + (5 - 3)},
    // e3 and e2: squares 0 and -20; doubled -20, isolated 2 x -5; e3 passed +5
    // with +3 king distance (6 against 8); e2 stands behind e3 and is not passed.
    {"doubled and isolated pawns", "7k/8/8/8/8/4P3/4P3/K7 w - - 0 1", 0,
     200 - 20 + (-20 - 10 + 5 + 3) + 40},
    // Black c7 c6 c5 against white c2: squares +10 (c2) -10 (c7) +10 (c6) 0 (c5).
    // White c2 isolated -5. Black tripled +70, white pawn ahead of them +20,
    // isolated 3 x +5. No pawn is passed.
    {"tripled pawns with an enemy pawn ahead", "7k/2p5/2p5/2p5/8/8/2P5/K7 w - - 0 1", 0,
     -200 + 10 + (-5 + 70 + 20 + 15)},
    // Rook d1: 5 + 2 x 9 + 10. Pawns c4 d5 e5, squares 0 + 25 + 25.
    // c4: passed 15, king distance 5 against 9: +13.
    // d5: passed 25, protected by c4 +15, connected to e5 +50, rook behind +20,
    //     king distances equal.
    // e5: passed 25, connected to d5 +50, king distance 8 against 6: -3.
    {"passed pawns with their bonuses", "7k/8/8/3PP3/2P5/8/8/K2R4 w - - 0 1", 0,
     800 + 50 + (5 + 18 + 10) + (15 + 13) + (25 + 15 + 50 + 20) + (25 + 50 - 3) + 40},
    // King and pawn against king: material, square 50, pawn -5 isolated, +80
    // passed, king distances 6 against 13 (the bonus table ends in 0), +400 as the
    // black king (t = 7 + 7 - 1 = 13) cannot catch it. No pawnless term.
    {"unstoppable pawn", "8/P7/8/8/8/8/8/K6k w - - 0 1", 0, 100 + 50 + (-5 + 80 + 400)},
    // Pawn a4 with the black king on a5: t = 0 + 3 - 4 < 0, caught. Passed +15,
    // isolated -5, king distances 10 against 1 (a difference of 9 reads the
    // table's last entry, 0). Both kings on endgame squares worth 0.
    {"pawn the king catches", "8/8/8/k7/P7/8/8/7K w - - 0 1", 0, 100 + (-5 + 15)},
    // Bishops b1 and c1: squares -20 and -15, 4 x 7 mobility each, pair +30.
    {"bishop pair", "7k/8/8/8/8/8/8/KBB5 w - - 0 1", 0, 640 - 20 - 15 + 28 + 28 + 30},
    // King g1 in the middle game (Black has 1950 in pieces): square +25.
    // Shield: f3 instead of f2 -10, g2 0, no h-pawn -40. Zone: the queen's
    // diagonal crosses g2 and h1: 2 x 2. Black pieces: queen 0 + 2 x 12 + 4 x 6,
    // rook b8 0 + 2 x 6 + 30, rook a7 -5 + 2 x 6 + 30. Pawns f3 g2: squares -10
    // +10; f3 passed 5, protected by g2 +15; g2 passed 3. Black pawnless +40.
    {"king shield and zone pressure", "kr6/rq6/8/8/8/5P2/6P1/6K1 w - - 0 1", 0,
     -1750 + 0 - (48 + 42 + 37) + (20 + 3) + 25 + 40 - (50 + 4)},
    // King e2 without castling rights: uncastled 40, one rank up 10, the queen's
    // diagonal crosses f3: 2. Queen 2 x 12 + 4 x 8, rooks as above.
    {"uncastled and advanced king", "kr6/rq6/8/8/8/8/4K3/8 w - - 0 1", 0,
     -1950 - (56 + 42 + 37) - (40 + 10 + 2)},
    // Lone rook: 500 + rook h1 (0 + 2 x 14 + 30) + kings c3 (4) and e5 (-12);
    // kings 4 apart: 10 x (2 - 4); the defender's centre square 30 is subtracted.
    {"rook against a central king", "8/8/8/4k3/8/2K5/8/7R w - - 0 1", 0,
     500 + 58 + 4 - 12 - 20 - 30},
    // The same with the defender in the corner: kings 7 apart -50, corner -80.
    {"rook against a cornered king", "k7/8/8/8/8/2K5/8/7R w - - 0 1", 0,
     500 + 58 + 4 - 50 + 80},
};

TEST_F(EvalTest, DerivedScores) {
  for (const Derived &row : DERIVED_CASES) {
    nEgtbAvailable = row.tablebases;
    EXPECT_EQ(Score(row.fen), row.expected) << row.what << ": " << row.fen;
  }
}

TEST_F(EvalTest, MaterialDrawRules) {
  struct Row {
    const char *fen;
    int tablebases;
    int expected;
  } rows[] = {
      {"8/8/8/8/4K3/8/8/k7 w - - 0 1", 0, 0},              // bare kings
      {"8/8/8/8/4K3/8/8/k7 w - - 0 1", 1, 12},             // ... scored normally: king e4
      {"8/8/8/8/4N3/8/8/K6k w - - 0 1", 0, 0},             // king and knight
      {"8/8/8/8/4N3/8/8/K5bk w - - 0 1", 0, 0},            // minor against minor
      {"8/8/8/8/4N3/8/8/K5Nk w - - 0 1", 0, 0},            // two knights
      {"8/8/8/8/4N3/8/8/K5Nk w - - 0 1", 1, 0},            // ... also with tablebases
      {"8/8/8/8/4R3/8/8/K5nk w - - 0 1", 0, 0},            // rook against minor
      {"8/8/8/3r4/4R3/8/8/K5Nk b - - 0 1", 0, 0},          // rook and minor against rook
      {"1k6/7p/8/8/8/8/8/K6B w - - 0 1", 0, 0},            // lone bishop never above 0
      {"1k6/7p/8/8/8/8/8/K6B b - - 0 1", 1, 0},
  };
  for (const Row &row : rows) {
    nEgtbAvailable = row.tablebases;
    EXPECT_EQ(Score(row.fen), row.expected) << row.fen << " tablebases " << row.tablebases;
  }
}

TEST_F(EvalTest, StartPositionIsLevelForEitherSide) {
  EXPECT_EQ(Score("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 0);
  EXPECT_EQ(Score("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
}

TEST_F(EvalTest, MirroredTwinsScoreAlike) {
  const char *fens[] = {
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r3k2r/pp1n1ppp/2pbpn2/q2p4/2PP4/2NBPN2/PPQ2PPP/R3K2R b Kq - 2 10",
      "2r2rk1/1p2bppp/p1n1pn2/3p4/3P1B2/P1NBPN2/1P3PPP/2R2RK1 w - - 0 15",
      "6k1/5ppp/8/3N4/1p1P4/1P6/5PPP/6K1 b - - 0 30",
      "8/2k5/8/1P6/8/8/5K2/8 w - - 0 50",
      "8/8/4k3/8/8/8/1R6/4K3 b - - 0 60",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 40",
      "r4rk1/1bq1bppp/p2ppn2/1p6/3NP3/1BN1Q3/PPP2PPP/R4RK1 w - - 0 12",
      "1k6/1pp5/p7/8/8/7P/5PP1/6K1 w - - 0 35",
  };
  for (const char *fen : fens) {
    const std::string twin = MirrorFen(fen);
    nEgtbAvailable = 0;
    EXPECT_EQ(Score(fen), Score(twin)) << fen << " / " << twin;
    nEgtbAvailable = 1;
    EXPECT_EQ(Score(fen), Score(twin)) << fen << " / " << twin << " with tablebases";
  }
}

TEST_F(EvalTest, KingAndPawnEndingIsNotCached) {
  UseCaches();
  Position pos = Load("8/P7/8/8/8/8/8/K6k b - - 0 1");
  const int saves = nEvalHashSaves;
  EXPECT_EQ(Evaluate(pos, -FULL, FULL), -625);   // t = 13 - 1 still wins the race
  EXPECT_EQ(nEvalHashSaves, saves);
  EXPECT_NE(LiveSig(EvalHashTable[pos.sigPosition & (EVAL_HASH_SLOTS - 1)]), pos.sigPosition);
}

TEST_F(EvalTest, ResultStaysInsideTheWindow) {
  UseCaches();
  Position pos = Load("7k/8/8/8/8/8/8/K3R3 w - - 0 1");   // 561 with tablebases in use
  nEgtbAvailable = 1;
  EXPECT_EQ(Evaluate(pos, -10, 10), 10);                 // computed, then clamped
  const int hits = nEvalHashHits;
  EXPECT_EQ(Evaluate(pos, -10, 10), 10);                 // from the cache, clamped
  EXPECT_EQ(Evaluate(pos, 600, 700), 600);
  EXPECT_EQ(Evaluate(pos, -FULL, FULL), 561);
  EXPECT_EQ(nEvalHashHits, hits + 3);

  Position black = Load("7k/8/8/8/8/8/8/K3R3 b - - 0 1");
  EXPECT_EQ(Evaluate(black, -100, 100), -100);
  EXPECT_EQ(Evaluate(black, -100, 100), -100);
  EXPECT_EQ(Evaluate(black, -FULL, FULL), -561);
}

TEST_F(EvalTest, TraceLinesOnlyWhenComputed) {
  UseCaches();
  nEgtbAvailable = 1;
  nEvalVerbose = 1;
  Position pos = Load("7k/8/8/8/8/8/8/K3R3 w - - 0 1");
  testing::internal::CaptureStdout();
  Evaluate(pos, -FULL, FULL);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Eval = 500 after total wood\n"
            "Eval = 561 after piece counting\n"
            "Eval = 561 after pawn eval\n"
            "Eval = 561 before King Safety\n"
            "Eval = 561 after king safety\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Evaluate(pos, -FULL, FULL), 561);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Pairs of positions under one pawn structure key whose race-to-promotion
// terms differ: a cached pawn score must never carry one over to the other.
struct SharedPawnKey {
  const char *what;
  const char *first;
  const char *second;
};
const SharedPawnKey SHARED_PAWN_KEY_CASES[] = {
    // The a6 pawn wins the race (+400) with kings and pawns alone; with a
    // knight on the board the race term is not scored at all.
    {"knight added", "7k/8/P7/8/8/8/8/K7 w - - 0 1", "7k/8/P7/8/8/8/8/KN6 w - - 0 1"},
    // Black king c7: t = 2 + 1 - 2 = 1 with White to move (+400), 0 with Black to move.
    {"side to move", "8/2k5/P7/8/8/8/8/K7 w - - 0 1", "8/2k5/P7/8/8/8/8/K7 b - - 0 1"},
    // The same for a black pawn, seen from the other side.
    {"black pawn", "k7/8/8/8/8/p7/2K5/8 b - - 0 1", "k7/8/8/8/8/p7/2K5/8 w - - 0 1"},
};

TEST_F(EvalTest, PawnCacheNeverReusesAnotherPositionsRace) {
  for (const SharedPawnKey &c : SHARED_PAWN_KEY_CASES) {
    ASSERT_EQ(Load(c.first).sigPawns, Load(c.second).sigPawns) << c.what;
    const int first = Score(c.first), second = Score(c.second);   // no caches
    ASSERT_NE(first, second) << c.what;   // the race term tells them apart
    for (bool firstFirst : {true, false}) {
      UseCaches();
      if (firstFirst) {
        EXPECT_EQ(Score(c.first), first) << c.what;
        EXPECT_EQ(Score(c.second), second) << c.what << ", second scored after the first";
      } else {
        EXPECT_EQ(Score(c.second), second) << c.what;
        EXPECT_EQ(Score(c.first), first) << c.what << ", first scored after the second";
      }
    }
  }
}

TEST_F(EvalTest, PawnCacheIgnoresMinorPiecesButNotRooks) {
  // Beside pawn endings, knights and bishops stay out of the structure's key:
  // a knight added reuses the stored score, a rook added does not.
  const char *bare = "7k/8/P7/8/8/8/8/KQ6 w - - 0 1";
  const char *knight = "7k/8/P7/8/8/8/8/KQN5 w - - 0 1";
  const char *rook = "7k/8/P7/8/8/8/8/KQR5 w - - 0 1";
  const int knightFresh = Score(knight);
  const int rookFresh = Score(rook);

  UseCaches();
  nLog = 1;
  const int probes = nHashProbes, hits = nHashHits;
  Score(bare);
  EXPECT_EQ(Score(knight), knightFresh);   // reused
  EXPECT_EQ(Score(rook), rookFresh);       // rooks enter the key
  EXPECT_EQ(nHashProbes, probes + 3);
  EXPECT_EQ(nHashHits, hits + 1);

  nLog = 0;
  Score("7k/8/8/8/8/8/1P6/K7 w - - 0 1");
  EXPECT_EQ(nHashProbes, probes + 3);            // pawn-cache counters need the log
}

}  // namespace

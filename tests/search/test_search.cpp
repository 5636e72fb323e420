// The principal search end to end: mates, empty root PVs, draws inside the
// tree, and lines that stay playable.
#include <algorithm>
#include <string>
#include <vector>

#include "search_fixture.h"

namespace {

bool IsLegalIn(Position &pos, const Move &m) {
  Move list[MAX_MOVES];
  const int n = GenerateMoves(pos, list, 0);
  for (int k = 0; k < n; k++)
    if (list[k].nFrom == m.nFrom && list[k].nTo == m.nTo && list[k].nFlags == m.nFlags) return true;
  return false;
}

// Plays the current line on a copy of the game.
void ExpectPlayable(const char *fen) {
  Position pos = GamePosition;
  for (int k = 0; k < State.currentPv.count; k++) {
    EXPECT_TRUE(IsLegalIn(pos, State.currentPv.moves[k])) << fen << " move " << k;
    if (!IsLegalIn(pos, State.currentPv.moves[k])) break;
    MakeMove(State.currentPv.moves[k], pos);
  }
}

}  // namespace

TEST_F(SearchTest, FindsMateInOneAndMateInTwoWithExactScores) {
  struct Case {
    const char *fen;
    int score;
    std::vector<std::string> firstMoves;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 32766, {"d1d8"}},
      // Ra7 (or Rb7) shuts the king in, the other rook mates on the back rank.
      {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 32764, {"a2a7", "b1b7"}},
  };
  for (const Case &c : cases) {
    SetGame(c.fen);
    const int score = Think(5);
    EXPECT_EQ(score, c.score) << c.fen;
    ASSERT_GT(State.currentPv.count, 0) << c.fen;
    EXPECT_NE(std::find(c.firstMoves.begin(), c.firstMoves.end(), Text(State.bestMove)), c.firstMoves.end())
        << c.fen << " played " << Text(State.bestMove);
    // The line is exactly the mating moves: after them the side to move is mated.
    Position pos = GamePosition;
    for (int k = 0; k < State.currentPv.count; k++) {
      ASSERT_TRUE(IsLegalIn(pos, State.currentPv.moves[k]));
      MakeMove(State.currentPv.moves[k], pos);
    }
    Move list[MAX_MOVES];
    EXPECT_EQ(GenerateMoves(pos, list, 0), 0) << c.fen;
    EXPECT_TRUE(pos.nInCheck) << c.fen;
  }
}

TEST_F(SearchTest, NoLegalMoveAtTheRootLeavesBothLinesEmpty) {
  const char *fens[] = {
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",      // stalemate
      "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",   // checkmate
  };
  for (const char *fen : fens) {
    SetGame(fen);
    Think(4);
    EXPECT_EQ(State.currentPv.count, 0) << fen;
    EXPECT_EQ(State.savedPv.count, 0) << fen;
  }
}

// Positions met again inside the tree are draws, scored 0 moved into the window.
TEST_F(SearchTest, RepetitionAndSetupPositionAreDrawsClampedIntoTheWindow) {
  // White is a queen up: any real search scores far above every window here.
  SetGame("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
  const uint64_t sig = GamePosition.sigPosition;
  enum Source { NONE, SAME_SIDE_EARLIER, OTHER_SIDE_EARLIER, SETUP };
  struct Case {
    Source source;
    int alpha, beta, expected;
    int fifty = 10;   // plies since the last capture or pawn move
  };
  const Case cases[] = {
      {SAME_SIDE_EARLIER, -100, 100, 0},
      {SAME_SIDE_EARLIER, 50, 100, 50},
      {SAME_SIDE_EARLIER, -100, -50, -50},
      {SAME_SIDE_EARLIER, -100, 100, 0, 4},     // the match is the position after the reset
      {SAME_SIDE_EARLIER, -100, 100, 100, 3},   // the match lies before a capture or pawn move
      {SETUP, -100, 100, 0},
      {SETUP, 20, 21, 20},
      {OTHER_SIDE_EARLIER, -100, 100, 100},   // not the same side to move: no draw
      {NONE, -100, 100, 100},
  };
  for (const Case &c : cases) {
    ClearHashTables(1);
    CopyGameToSearch();
    State.position.nFifty = c.fifty;
    State.setupSignature = 0;
    std::memset(State.history, 0, 8 * sizeof(Move));
    State.nHistoryCount = 6;
    if (c.source == SAME_SIDE_EARLIER) State.history[1].sigAfter = sig;   // count - 5
    if (c.source == OTHER_SIDE_EARLIER) State.history[2].sigAfter = sig;  // count - 4
    if (c.source == SETUP) State.setupSignature = sig;
    State.nPly = 1;   // draws are only recognised below the root
    // A stale line in the caller's record must not survive a node that ends early.
    PvRecord pv;
    pv.count = 3;
    EXPECT_EQ(Search(State, 3, c.alpha, c.beta, pv, 0), c.expected)
        << "case source " << c.source << " window " << c.alpha << ".." << c.beta;
    if (c.expected != 100) {
      EXPECT_EQ(pv.count, 0);
    }
    EXPECT_EQ(State.nHistoryCount, 6);
  }
}

TEST_F(SearchTest, FiftyMoveRuleDrawsButLeavesAMatedSideMated) {
  struct Case {
    const char *fen;
    int expected;
  };
  const Case cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80", 1 - SCORE_MATE},   // mated at ply 1
      {"6k1/5ppp/8/8/8/8/8/R5K1 b - - 100 80", 0},
  };
  for (const Case &c : cases) {
    SetGame(c.fen);
    ClearHashTables(1);
    CopyGameToSearch();
    State.nPly = 1;
    PvRecord pv;
    pv.count = 0;
    EXPECT_EQ(Search(State, 2, -SCORE_INFINITE, SCORE_INFINITE, pv, 0), c.expected) << c.fen;
  }
}

// Every line the search reports must be playable from the root: the think
// cycle prints it and ponders on its second move.
TEST_F(SearchTest, PrincipalVariationsArePlayableAndTheRootIsRestored) {
  const char *fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
      "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 b - - 3 11",
      "8/5pk1/6p1/8/3R4/6P1/r4PK1/8 w - - 0 40",
  };
  const int depth = QuickTestDepth();
  for (const char *fen : fens) {
    SetGame(fen);
    nGameMove = 0;
    ClearHashTables(1);
    const Position root = GamePosition;
    Think(depth);
    EXPECT_EQ(std::memcmp(&State.position, &root, sizeof(Position)), 0) << fen;
    EXPECT_EQ(State.nHistoryCount, nGameMove);
    EXPECT_EQ(State.nPly, 0);
    EXPECT_EQ(State.nExtensions, 0);
    ASSERT_GT(State.currentPv.count, 0) << fen;
    EXPECT_EQ(Text(State.bestMove), Text(State.currentPv.moves[0]));
    ExpectPlayable(fen);
    // The game goes on with the expected moves; the table now holds entries
    // deeper than the new search needs, which end nodes on PV paths early.
    for (int k = 0; k < 2 && k < State.currentPv.count; k++) {
      Move m = State.currentPv.moves[k];
      MakeMove(m, GamePosition);
      m.sigAfter = GamePosition.sigPosition;
      GameHistory[nGameMove++] = m;
    }
    Think(depth - 2);
    ExpectPlayable(fen);
  }
}

TEST_F(SearchTest, SameSearchCountsTheSameNodes) {
  SetGame("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5");
  ClearHashTables(1);
  ClearHistory(State);
  Think(5);
  const uint64_t first = State.nNodes;
  ClearHashTables(1);
  ClearHistory(State);
  Think(5);
  EXPECT_EQ(State.nNodes, first);
}

// A line that ends in a draw by returning to an earlier position must not be
// followed by moves left over from a sibling's search.
TEST_F(SearchTest, PerpetualCheckScoresZeroWithAPlayableLine) {
  // Black is a queen and rook up but must walk into White's checks.
  SetGame("8/6pk/8/7Q/8/8/rq4PP/7K b - - 0 1");
  for (int setup = 0; setup < 2; setup++) {
    SetupSignature = setup ? GamePosition.sigPosition : 0;
    ClearHashTables(1);
    EXPECT_EQ(Think(QuickTestDepth()), 0);
    ASSERT_GT(State.currentPv.count, 0);
    EXPECT_EQ(Text(State.bestMove), "h7g8");
    ExpectPlayable("perpetual");
  }
  SetupSignature = 0;
}

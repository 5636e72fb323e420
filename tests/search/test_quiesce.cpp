// Quiescence: stand pat, the exchange count that skips losing captures, the
// delta margin, and which promotions are tried.
#include "eval/eval.h"
#include "search_fixture.h"

class QuiesceTest : public SearchTest {
 protected:
  // Runs Quiesce at the root of fen, entered as the principal search does;
  // returns the score and leaves in *nodes the nodes searched below the root.
  int RunQuiesce(const char *fen, int alpha, int beta, uint64_t *nodes, PvRecord *pv = nullptr) {
    SetGame(fen);
    CopyGameToSearch();
    State.nNodes = 1;   // the calling node has counted itself
    PvRecord local;
    PvRecord &line = pv ? *pv : local;
    line.count = 0;
    const int score = Quiesce(State, alpha, beta, line);
    *nodes = State.nNodes - 1;
    EXPECT_EQ(State.nPly, 0);
    EXPECT_EQ(State.nHistoryCount, 0);
    return score;
  }
};

TEST_F(QuiesceTest, ExchangeCountFindsCheapestAttackersAndXRays) {
  struct Case {
    const char *fen;
    int sq, type, side, gain;
  };
  const int d5 = 27;
  const Case cases[] = {
      // Rook takes a rook-defended pawn, the queen behind it backs it up.
      {"3r2k1/8/8/3p4/8/3R4/8/3Q2K1 w - - 0 1", d5, PAWN, 0, 100},
      {"3r2k1/8/8/3p4/8/3R4/8/6K1 w - - 0 1", d5, PAWN, 0, 0},
      // Only the king defends: the king never recaptures in the count.
      {"8/8/4k3/3p4/8/3R4/8/6K1 w - - 0 1", d5, PAWN, 0, 100},
      // The pawn recaptures before the knight would.
      {"4k3/8/4p3/3p4/4P3/2N5/8/6K1 w - - 0 1", d5, PAWN, 0, 100},
      {"4k3/8/8/3p4/8/8/8/6K1 w - - 0 1", d5, PAWN, 0, 0},   // no attacker
  };
  for (const Case &c : cases) {
    SetGame(c.fen);
    CopyGameToSearch();
    const Position before = State.position;
    EXPECT_EQ(ExchangeGain(State.position, c.sq, c.type, c.side), c.gain) << c.fen;
    EXPECT_EQ(std::memcmp(&before, &State.position, sizeof(Position)), 0) << c.fen;
  }
}

TEST_F(QuiesceTest, LosingCapturesAndUnderpromotionsAreNotSearched) {
  struct Case {
    const char *what, *fen;
    uint64_t nodes;   // nodes below the root: one per move searched here
  };
  const Case cases[] = {
      {"knight takes pawn defended by a pawn", "4k3/8/4p3/3p4/8/2N5/8/6K1 w - - 0 1", 0},
      {"knight takes an undefended pawn", "4k3/8/8/3p4/8/2N5/8/6K1 w - - 0 1", 1},
      {"only the queen promotion, not in check", "8/1P6/8/7k/8/8/8/7K w - - 0 1", 1},
      // In check: every king move and the capture promoting to a queen; no under-promotion.
      {"in check: king moves and bxc8=Q", "2n5/1P2K3/8/8/8/8/8/k7 w - - 0 1", 0},
  };
  for (const Case &c : cases) {
    uint64_t nodes = 0;
    RunQuiesce(c.fen, -SCORE_INFINITE, SCORE_INFINITE, &nodes);
    uint64_t expected = c.nodes;
    if (GamePosition.nInCheck) {
      Move list[MAX_MOVES];
      const int n = GenerateMoves(GamePosition, list, 0);
      expected = 0;
      for (int k = 0; k < n; k++)
        if (!(list[k].nFlags & MF_PROMOTION) || (list[k].nFlags & MF_PROMO) == QUEEN) expected++;
      EXPECT_GT(expected, 1u);
    }
    EXPECT_EQ(nodes, expected) << c.what;
  }
}

TEST_F(QuiesceTest, RookTakesPawnDefendedOnlyByTheKingIsSearched) {
  uint64_t nodes = 0;
  PvRecord pv;
  RunQuiesce("8/8/4k3/3p4/8/8/8/3R2K1 w - - 0 1", -SCORE_INFINITE, SCORE_INFINITE, &nodes, &pv);
  EXPECT_GE(nodes, 1u);
}

TEST_F(QuiesceTest, StandPatAndMargins) {
  uint64_t nodes = 0;
  PvRecord pv;
  // At or above beta: beta, with an empty line and nothing searched.
  pv.count = 2;
  EXPECT_EQ(RunQuiesce("4k3/8/8/3p4/8/2N5/8/6K1 w - - 0 1", -SCORE_INFINITE, -500, &nodes, &pv), -500);
  EXPECT_EQ(pv.count, 0);
  EXPECT_EQ(nodes, 0u);

  // In check with no legal move: the static evaluation, not a mate score.
  const int e = RunQuiesce("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -SCORE_INFINITE, SCORE_INFINITE, &nodes);
  EXPECT_GT(e, -SCORE_MATE_BOUND);
  EXPECT_EQ(e, Evaluate(State.position, -SCORE_INFINITE, SCORE_INFINITE));

  // Far below alpha: a pawn capture (margin 200) is not tried, a queen capture
  // (margin 1050) and a queen promotion (margin 950) are.
  struct Case {
    const char *fen;
    bool searched;
  };
  const Case cases[] = {
      {"4k3/8/8/3p4/8/2N5/8/6K1 w - - 0 1", false},
      {"4k3/8/8/3q4/8/2N5/8/6K1 w - - 0 1", true},
      {"8/1P6/8/7k/8/8/8/7K w - - 0 1", true},
  };
  for (const Case &c : cases) {
    SetGame(c.fen);
    CopyGameToSearch();
    const int eval = Evaluate(State.position, -SCORE_INFINITE, SCORE_INFINITE);
    RunQuiesce(c.fen, eval + 300, eval + 2000, &nodes);
    EXPECT_EQ(nodes > 0, c.searched) << c.fen;
  }
}

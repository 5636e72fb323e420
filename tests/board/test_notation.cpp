// Coordinate notation and the rule that turns a received word into a move.
#include "board_fixture.h"

namespace {

class NotationTest : public BoardTest {};

TEST_F(NotationTest, MoveText) {
  char buf[16];
  Move m{};
  m.nFrom = 52;
  m.nTo = 36;
  EXPECT_STREQ(MoveText(buf, m, 0), "e2e4");
  EXPECT_STREQ(MoveText(buf, m, 1), "move e2e4");
  m.nFrom = 49;
  m.nTo = 56;
  m.nFlags = MF_PROMOTION | MF_CAPTURE | KNIGHT;
  EXPECT_STREQ(MoveText(buf, m, 0), "b2a1N");
  SquareText(buf, 0);
  EXPECT_STREQ(buf, "a8");
  SquareText(buf, 63);
  EXPECT_STREQ(buf, "h1");
}

TEST_F(NotationTest, MatchMoveText) {
  struct Case {
    const char *fen, *word, *match;  // match: text of the matched move, or null for none
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "E2E4", "e2e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4+!?", "e2e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e5", nullptr},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e", nullptr},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", nullptr},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8", nullptr},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", "a7a8N"},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8qx", "a7a8Q"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "O-O", nullptr},
  };
  for (const Case &c : cases) {
    Position pos;
    if (!LoadFen(c.fen, pos)) continue;
    Move list[MAX_MOVES];
    int n = GenerateMoves(pos, list, 0);
    int i = MatchMoveText(list, n, c.word);
    char buf[16];
    if (c.match) {
      ASSERT_GE(i, 0) << c.word;
      EXPECT_STREQ(MoveText(buf, list[i], 0), c.match) << c.word;
    } else {
      EXPECT_EQ(i, -1) << c.word;
    }
  }
  EXPECT_EQ(MatchMoveText(nullptr, 0, "e2e4"), -1);
}

}  // namespace

// Coordinate notation and the rule that turns a received word into a move.
#include "board_fixture.h"

namespace {

// Checks the text form of moves both ways on legal lists from GenerateMoves. Hand-filled moves and
// squares go through MoveText and SquareText, then a table of words is looked up by both matchers.
// Each matcher returns an index into the list, or -1, and that index is turned back into text for
// comparison.
class NotationTest : public BoardTest {};

TEST_F(NotationTest, MoveText) {
  char buf[16];
  Move m{};
  // Squares count from a8 along each rank, so e2 is 6 * 8 + 4 = 52 and e4 is 4 * 8 + 4 = 36.
  m.nFrom = 52;
  m.nTo = 36;
  EXPECT_STREQ(MoveText(buf, m, 0), "e2e4");
  EXPECT_STREQ(MoveText(buf, m, 1), "move e2e4");
  m.nFrom = 49;
  m.nTo = 56;
  // The promotion piece shares nFlags with the flag bits and shows as a capital letter; the
  // capture leaves no trace in the text.
  m.nFlags = MF_PROMOTION | MF_CAPTURE | KNIGHT;
  EXPECT_STREQ(MoveText(buf, m, 0), "b2a1N");
  SquareText(buf, 0);
  EXPECT_STREQ(buf, "a8");
  SquareText(buf, 63);
  EXPECT_STREQ(buf, "h1");
}

// MatchMoveText takes a word that begins with a move; MatchWholeMoveText only
// the move's own text.
TEST_F(NotationTest, MatchMoveText) {
  const char *START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  struct Case {
    const char *fen, *word, *match, *whole;  // text of the matched move, or null for none
  } cases[] = {
      {START, "E2E4", "e2e4", "e2e4"},
      {START, "e2e4+!?", "e2e4", nullptr},
      {START, "e2e4x", "e2e4", nullptr},
      {START, "e2e4e5", "e2e4", nullptr},
      {START, "b2b4q", "b2b4", nullptr},
      {START, "e2e5", nullptr, nullptr},
      {START, "e2e", nullptr, nullptr},
      {START, "", nullptr, nullptr},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8", nullptr, nullptr},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8n", "a7a8N", "a7a8N"},
      {"4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8qx", "a7a8Q", nullptr},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "e1g1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "O-O", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    Position pos;
    if (!LoadFen(c.fen, pos)) continue;
    Move list[MAX_MOVES];
    int n = GenerateMoves(pos, list, 0);
    for (bool whole : {false, true}) {
      int i = whole ? MatchWholeMoveText(list, n, c.word) : MatchMoveText(list, n, c.word);
      const char *match = whole ? c.whole : c.match;
      char buf[16];
      if (match) {
        // Fatal on purpose: with -1 the next line would read in front of the list.
        ASSERT_GE(i, 0) << c.word << " whole " << whole;
        EXPECT_STREQ(MoveText(buf, list[i], 0), match) << c.word;
      } else {
        EXPECT_EQ(i, -1) << c.word << " whole " << whole;
      }
    }
  }
  EXPECT_EQ(MatchMoveText(nullptr, 0, "e2e4"), -1);
}

}  // namespace

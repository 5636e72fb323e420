// The line a report shows: the search's line, continued from the
// transposition table where a table cut-off ended it.
#include <string>
#include <vector>

#include "search_fixture.h"

namespace {

constexpr const char *START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class PvLineTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    SetGame(START);
    ClearGameHistory();
    CopyGameToSearch();
    ClearHashTables(1);
  }

  // Stores, for the position after the moves so far (from the start), each
  // move of texts as the table's move; the moves are played as they go.
  static void StoreLine(const std::vector<std::string> &texts, int skipFirst = 0) {
    Position pos = State.position;
    for (size_t k = 0; k < texts.size(); k++) {
      Move list[MAX_MOVES];
      const int count = GenerateMoves(pos, list, 0);
      const int index = MatchMoveText(list, count, texts[k].c_str());
      if ((int)k >= skipFirst) {
        // An illegal move is stored by its squares, as a damaged or stale entry would be.
        Move m = index >= 0 ? list[index] : MoveFromSquares(texts[k]);
        StoreHash(pos.sigPosition, 4, 0, 0, HASH_EXACT, m.nFlags, m.nFrom, m.nTo);
      }
      if (index < 0) return;
      MakeMove(list[index], pos);
    }
  }

  static Move MoveFromSquares(const std::string &t) {
    return MakeTestMove((8 - (t[1] - '0')) * 8 + (t[0] - 'a'), (8 - (t[3] - '0')) * 8 + (t[2] - 'a'));
  }

  static std::string Shown(const PvRecord &line) {
    PvRecord out;
    ReportedLine(State, line, out);
    std::string text;
    for (int k = 0; k < out.count; k++) text += (k ? " " : "") + Text(out.moves[k]);
    return text;
  }

  static PvRecord Line(const std::vector<std::string> &texts, bool tableHit) {
    PvRecord line{};
    line.endsAtTableHit = tableHit;
    Position pos = State.position;
    for (const std::string &t : texts) {
      Move list[MAX_MOVES];
      const int count = GenerateMoves(pos, list, 0);
      const int index = MatchMoveText(list, count, t.c_str());
      Move m = index >= 0 ? list[index] : MoveFromSquares(t);
      line.moves[line.count++] = m;
      if (index >= 0) MakeMove(list[index], pos);
    }
    return line;
  }
};

}  // namespace

TEST_F(PvLineTest, ALineCutAtATableHitGoesOnWithTheTablesLegalMoves) {
  struct Case {
    const char *what;
    std::vector<std::string> line;   // the search's line
    bool tableHit;
    std::vector<std::string> table;  // moves stored from the start on (the line's own included)
    int depth;                       // the iteration's
    const char *shown;
  } cases[] = {
      {"the table's line", {"e2e4"}, true, {"e2e4", "e7e5", "g1f3", "b8c6"}, 9, "e2e4 e7e5 g1f3 b8c6"},
      {"no table hit: the line as searched", {"e2e4"}, false, {"e2e4", "e7e5", "g1f3"}, 9, "e2e4"},
      // Knights out and back (after f3g1 the en-passant square of e2e4 is gone,
      // so that position is new): the move into the position after g8f6 is left out.
      {"no repetition", {"e2e4"}, true, {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1", "g8f6"}, 9,
       "e2e4 g8f6 g1f3 f6g8 f3g1"},
      {"an illegal table move ends it", {"e2e4", "e7e5"}, true, {"e2e4", "e7e5", "e2e4", "b8c6"}, 9, "e2e4 e7e5"},
      {"at most the iteration's depth more", {"e2e4"}, true, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}, 2,
       "e2e4 e7e5 g1f3"},
      {"a line not legal here is cut where it fails", {"e2e4", "e2e4"}, true, {"e2e4", "e7e5"}, 9, "e2e4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClearHashTables(1);
    StoreLine(c.table);
    State.nIterDepth = c.depth;
    EXPECT_EQ(Shown(Line(c.line, c.tableHit)), c.shown);
  }
}

// The game's own positions count as repetitions too.
TEST_F(PvLineTest, ThePositionsOfTheGameAreNotRepeated) {
  // The game: knights out and the white one back; Black to move.
  for (const char *t : {"g1f3", "g8f6", "f3g1"}) {
    Move list[MAX_MOVES];
    const int count = GenerateMoves(GamePosition, list, 0);
    Move m = list[MatchMoveText(list, count, t)];
    MakeMove(m, GamePosition);
    m.sigAfter = GamePosition.sigPosition;
    AppendGameHistory(m);
  }
  CopyGameToSearch();
  ClearHashTables(1);
  State.nIterDepth = 9;
  // After f6g8, g1f3 would bring back the game's position after its first move.
  StoreLine({"f6g8", "g1f3", "g8f6"});
  EXPECT_EQ(Shown(Line({"f6g8"}, true)), "f6g8");
  StoreLine({"f6g8", "b1c3", "b8c6"});
  EXPECT_EQ(Shown(Line({"f6g8"}, true)), "f6g8 b1c3 b8c6");
  ClearGameHistory();
}

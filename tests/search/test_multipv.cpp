// Several root lines per iteration: how many, in which order, which one is
// played, the windows each line gets, what the report and the table see.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "search_fixture.h"

namespace {

// Keeps what the search reports, line by line.
struct Reported {
  int depth, index, score;
  std::string marker, first;
};

class RecordingReport final : public SearchReport {
 public:
  std::vector<Reported> lines;
  void NewBestLine(const SearchState &s, int score, const char *marker) override {
    lines.push_back({s.nIterDepth, s.nPvIndex, score, marker,
                     s.currentPv.count > 0 ? SearchTest::Text(s.currentPv.moves[0]) : ""});
  }
  void FinalMove(const SearchState &, const Move &, int) override {}
  void Poll(const SearchState &) override {}
  void RootMove(const SearchState &, const Move &, int) override {}
  bool BestLineLast() const override { return bestLast; }
  bool bestLast = false;
};

// A scripted root search: answers each call from the script with a one-move
// line of its own, and records the window it was given.
struct Call {
  int alpha, beta;
};
std::vector<Call> calls;
std::vector<int> results;
std::vector<const char *> moves;   // the line's move, per call
int stopAtCall = -1;

int ScriptedRoot(SearchState &, int, int alpha, int beta, PvRecord &pv, int) {
  const size_t n = calls.size();
  calls.push_back({alpha, beta});
  Move list[MAX_MOVES];
  const int count = GenerateMoves(GamePosition, list, 0);
  pv.count = 1;
  pv.moves[0] = list[MatchMoveText(list, count, moves[n < moves.size() ? n : moves.size() - 1])];
  if ((int)n == stopAtCall) nEngineCommand = COMMAND_MOVE_NOW;
  return results[n < results.size() ? n : results.size() - 1];
}

}  // namespace

class MultiPvTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    State.report = &report;
    calls.clear();
    stopAtCall = -1;
  }
  void TearDown() override {
    SearchTest::TearDown();
    State.report = &QuietReport();
    State.nMultiPv = 1;
    nSearchMoves = 0;
    nEngineCommand = COMMAND_NONE;
  }
  // Iterative deepening to depth with lines root lines, from fresh tables.
  int ThinkLines(const char *fen, int lines, int depth) {
    SetGame(fen);
    PrepareFixedDepthSearch(State);
    State.report = &report;
    State.nMultiPv = lines;
    report.lines.clear();
    return Think(depth);
  }
  RecordingReport report;
};

TEST_F(MultiPvTest, LinesAreDistinctOrderedByScoreAndTheBestIsPlayed) {
  struct Case {
    const char *fen;
    int wanted;
    std::vector<std::string> searchMoves;
    int lines;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, {}, 3},
      // Two legal moves, Kxa2 and Kb1: two lines of five wanted.
      {"7k/8/8/8/8/8/r7/K7 w - - 0 1", 5, {}, 2},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, {"e2e4", "g1f3"}, 2},
      // The queen is en prise: taking it is far ahead of anything else.
      {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 3, {}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    SetGame(c.fen);
    Move list[MAX_MOVES];
    const int count = GenerateMoves(GamePosition, list, 0);
    nSearchMoves = 0;
    for (const std::string &m : c.searchMoves) SearchMoves[nSearchMoves++] = list[MatchMoveText(list, count, m.c_str())];
    const int depth = 5;
    const int score = ThinkLines(c.fen, c.wanted, depth);

    ASSERT_EQ(State.nLines, c.lines);
    std::set<std::string> firsts;
    for (int k = 0; k < State.nLines; k++) {
      const RootLine &line = State.lines[(size_t)k];
      ASSERT_GT(line.pv.count, 0);
      firsts.insert(Text(line.pv.moves[0]));
      if (k > 0) {
        EXPECT_LE(line.score, State.lines[(size_t)k - 1].score) << "line " << k + 1;
      }
      if (!c.searchMoves.empty()) {
        EXPECT_NE(std::find(c.searchMoves.begin(), c.searchMoves.end(), Text(line.pv.moves[0])), c.searchMoves.end());
      }
    }
    EXPECT_EQ((int)firsts.size(), c.lines) << "every line starts with a move of its own";
    // The best line is the iteration's: its score, its move, its line.
    EXPECT_EQ(score, State.lines[0].score);
    EXPECT_EQ(Text(State.bestMove), Text(State.lines[0].pv.moves[0]));
    EXPECT_EQ(Text(State.currentPv.moves[0]), Text(State.bestMove));
    EXPECT_EQ(State.nPvIndex, 0);
    // The quiescence search goes past the iteration's depth.
    EXPECT_GT(State.nSelDepth, depth);

    // Each iteration reports every line once, best first, with no fail marker.
    ASSERT_EQ((int)report.lines.size(), depth * c.lines);
    for (size_t i = 0; i < report.lines.size(); i++) {
      const Reported &r = report.lines[i];
      EXPECT_EQ(r.depth, (int)i / c.lines + 1);
      EXPECT_EQ(r.index, (int)i % c.lines);
      EXPECT_EQ(r.marker, "");
      if (r.index > 0) {
        EXPECT_LE(r.score, report.lines[i - 1].score);
      }
    }
  }
  // The queen capture is the best line, and the one a single-line search plays too.
  EXPECT_EQ(Text(State.bestMove), "d1d5");
  ThinkLines("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 1, 5);
  EXPECT_EQ(Text(State.bestMove), "d1d5");
}

// One legal move, or one line wanted: the plain search, node for node.
TEST_F(MultiPvTest, OneLineIsThePlainSearch) {
  struct Case {
    const char *fen;
    int wanted;
  };
  const Case cases[] = {
      {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 1},
      {"7k/8/8/8/8/8/1r6/K7 w - - 0 1", 4},   // only Kxb2
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fen);
    const int plainScore = ThinkLines(c.fen, 1, 7);
    const uint64_t plainNodes = State.nNodes;
    const size_t plainReports = report.lines.size();
    EXPECT_EQ(ThinkLines(c.fen, c.wanted, 7), plainScore);
    EXPECT_EQ(State.nNodes, plainNodes);
    EXPECT_EQ(report.lines.size(), plainReports);
    EXPECT_EQ(State.nLines, 0);
  }
}

// A later line's search must not leave its move in the root's table entry:
// the next iteration's best line would start from it.
TEST_F(MultiPvTest, TheRootEntryKeepsTheBestLinesMove) {
  ThinkLines("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 4, 4);
  ASSERT_EQ(Text(State.bestMove), "d1d5");
  int score = 0;
  HashEntry entry{};
  ASSERT_EQ(ProbeHash(GamePosition.sigPosition, 0, 0, -SCORE_INFINITE, SCORE_INFINITE, 0, &score, &entry),
            HASH_NO_CUTOFF);
  EXPECT_EQ(entry.from, State.bestMove.nFrom);
  EXPECT_EQ(entry.to, State.bestMove.nTo);
}

class MultiPvWindowTest : public MultiPvTest {
 protected:
  void SetUp() override {
    MultiPvTest::SetUp();
    SetGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    RootSearch = ScriptedRoot;
    State.nMultiPv = 3;
    SetPreviousLines();
  }
  // Depth 4 after an iteration that found three lines, e2e4 the best.
  static void SetPreviousLines() {
    State.nIterDepth = 4;
    State.lines.resize(3);
    const int previous[3] = {50, 30, 10};
    for (int k = 0; k < 3; k++) State.lines[(size_t)k] = {previous[k], {1, 0, {}}};
    State.nLines = 3;
    State.nPrevScore = 50;
    State.savedPv.count = 1;
    State.savedPv.moves[0] = State.lines[0].pv.moves[0] = MakeTestMove(52, 36);
    State.lines[1].pv.moves[0] = MakeTestMove(51, 35);   // d2d4
    State.lines[2].pv.moves[0] = MakeTestMove(62, 45);   // g1f3
  }
};

TEST_F(MultiPvWindowTest, EachLineHasAWindowAroundItsOwnLastScore) {
  struct Case {
    std::vector<int> results;
    std::vector<Call> windows;
    std::vector<std::string> order;   // first moves, best line first
    int returned;
  };
  const Case cases[] = {
      // Every line inside its window: the order the lines were searched in.
      {{45, 25, 5}, {{10, 90}, {-10, 70}, {-30, 50}}, {"e2e4", "d2d4", "g1f3"}, 45},
      // The second line fails high and is searched again wider; then it is the best, and played.
      {{45, 70, 80, 5}, {{10, 90}, {-10, 70}, {-10, 180}, {-30, 50}}, {"d2d4", "e2e4", "g1f3"}, 80},
  };
  for (const Case &c : cases) {
    SetPreviousLines();
    calls.clear();
    results = c.results;
    moves = c.results.size() == 3 ? std::vector<const char *>{"e2e4", "d2d4", "g1f3"}
                                   : std::vector<const char *>{"e2e4", "d2d4", "d2d4", "g1f3"};
    EXPECT_EQ(SearchIteration(State), c.returned);
    ASSERT_EQ(calls.size(), c.windows.size());
    for (size_t i = 0; i < calls.size(); i++) {
      EXPECT_EQ(calls[i].alpha, c.windows[i].alpha) << "call " << i;
      EXPECT_EQ(calls[i].beta, c.windows[i].beta) << "call " << i;
    }
    ASSERT_EQ(State.nLines, 3);
    for (int k = 0; k < 3; k++) EXPECT_EQ(Text(State.lines[(size_t)k].pv.moves[0]), c.order[(size_t)k]);
    EXPECT_EQ(Text(State.bestMove), c.order[0]);
    EXPECT_EQ(State.nPrevScore, c.returned);
  }
}

// A stop in the middle of an iteration: the lines it finished, then those of
// the iteration before that repeat none of their first moves, at that depth,
// so that every line wanted goes out (best last where the report asks so).
TEST_F(MultiPvWindowTest, AStopKeepsTheLinesFinishedBeforeIt) {
  struct Case {
    const char *found;                 // the best line's move in the cut iteration
    bool bestLast;
    std::vector<Reported> reported;    // depth, rank, score, first move
  } cases[] = {
      {"e2e4", false, {{4, 0, 45, "", "e2e4"}, {3, 1, 30, "", "d2d4"}, {3, 2, 10, "", "g1f3"}}},
      {"d2d4", false, {{4, 0, 45, "", "d2d4"}, {3, 1, 50, "", "e2e4"}, {3, 2, 10, "", "g1f3"}}},
      {"e2e4", true, {{3, 2, 10, "", "g1f3"}, {3, 1, 30, "", "d2d4"}, {4, 0, 45, "", "e2e4"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.found) + (c.bestLast ? " best last" : ""));
    SetPreviousLines();
    calls.clear();
    report.lines.clear();
    report.bestLast = c.bestLast;
    nEngineCommand = COMMAND_NONE;
    results = {45, 60, 5};
    moves = {c.found, "g1f3", "g1f3"};
    stopAtCall = 1;   // during the second line
    EXPECT_EQ(SearchIteration(State), 45);
    EXPECT_EQ(State.nLines, 1);
    EXPECT_EQ(State.nIterDepth, 4);
    EXPECT_EQ(Text(State.bestMove), c.found);
    ASSERT_EQ(report.lines.size(), c.reported.size());
    for (size_t k = 0; k < c.reported.size(); k++) {
      EXPECT_EQ(report.lines[k].depth, c.reported[k].depth) << k;
      EXPECT_EQ(report.lines[k].index, c.reported[k].index) << k;
      EXPECT_EQ(report.lines[k].score, c.reported[k].score) << k;
      EXPECT_EQ(report.lines[k].first, c.reported[k].first) << k;
    }
  }
  report.bestLast = false;

  // A stop during the best line: as in a single-line search, its move stands.
  nEngineCommand = COMMAND_NONE;
  calls.clear();
  report.lines.clear();
  stopAtCall = 0;
  results = {20};
  moves = {"c2c4"};
  EXPECT_EQ(SearchIteration(State), 20);
  EXPECT_EQ(Text(State.bestMove), "c2c4");
  EXPECT_EQ(calls.size(), 1u);
}

// Thinking output lines: columns, marker, mate-limited lines, the ponder
// move, the analysis sign, the kibitz lines and the bounded line length.
#include <regex>
#include <string>

#include "search/search_fixture.h"
#include "xboard/xboard.h"

class ReportTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    nPost = 1;
    SetSampleLine();
  }
  // The printed output. A loaded machine may let the clock run on while the
  // line is built: the line is printed again until the centisecond column
  // cannot have moved. The clock starts after the capture is set up, which
  // may itself take milliseconds (a temporary file; slow under Wine). With
  // elapsedMs 0 a millisecond may still pass, so the speed part, when it
  // appears then, is left out.
  static std::string Capture(int score, int side, const char *marker, int final, uint32_t elapsedMs) {
    std::string out;
    for (int attempt = 0; attempt < 1000; attempt++) {
      testing::internal::CaptureStdout();
      nThinkStart = TickCount() - elapsedMs;
      PrintThinking(State, score, side, marker, final);
      const bool steady = (TickCount() - nThinkStart) / 10 == elapsedMs / 10;
      out = testing::internal::GetCapturedStdout();
      if (steady) break;
    }
    if (elapsedMs == 0) out = std::regex_replace(out, std::regex(R"(\(\d+ KNPS\))"), "");
    return out;
  }
};

TEST_F(ReportTest, ColumnsMarkerAndSpeed) {
  const std::string line = Capture(31, 0, "!", 0, 1250);
  // 1250 ms is 125 centiseconds and 320 nodes per millisecond; a loaded
  // machine may let some milliseconds pass before the line is built.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, std::regex(R"( 7    31    (1[2-9][0-9])    400000 e2e4! e7e5 g1f3 \((\d+) KNPS\)\n)")))
      << line;
  const long centis = std::stol(m[1].str()), knps = std::stol(m[2].str());
  EXPECT_LE(knps, 400000 / (centis * 10)) << line;
  EXPECT_GE(knps, 400000 / (centis * 10 + 10)) << line;

  // No time passed: no speed part (tried until the clock did not tick meanwhile).
  std::string raw;
  for (int attempt = 0; attempt < 1000; attempt++) {
    testing::internal::CaptureStdout();
    nThinkStart = TickCount();
    PrintThinking(State, -5, 0, "", 0);
    const bool ticked = TickCount() != nThinkStart;
    raw = testing::internal::GetCapturedStdout();
    if (!ticked) break;
  }
  EXPECT_EQ(raw, " 7    -5      0    400000 e2e4 e7e5 g1f3 \n");
  // Not posting: nothing on standard output.
  nPost = 0;
  EXPECT_EQ(Capture(31, 0, "", 0, 0), "");
}

TEST_F(ReportTest, MateScoresPonderingAndAnalysis) {
  // Mate three plies ahead: only the three mating moves are shown.
  State.currentPv.count = 5;
  State.currentPv.moves[3] = MakeTestMove(1, 18);
  State.currentPv.moves[4] = MakeTestMove(57, 42);
  EXPECT_EQ(Capture(32764, 0, "", 0, 0), " 7 100002      0    400000 e2e4 e7e5 g1f3 \n");

  State.currentPv.count = 1;
  nEngineMode = ENGINE_PONDERING;
  PonderMove = MakeTestMove(11, 27);
  EXPECT_EQ(Capture(12, 1, "?", 0, 0), " 7    12      0    400000 (d7d5) e2e4? \n");

  // In analysis scores are White's view: Black to move turns the sign.
  nEngineMode = ENGINE_ANALYZING;
  EXPECT_EQ(Capture(50, 1, "", 0, 0), " 7   -50      0    400000 e2e4 \n");
  EXPECT_EQ(Capture(50, 0, "", 0, 0), " 7    50      0    400000 e2e4 \n");
  nEngineMode = ENGINE_THINKING;
  EXPECT_EQ(Capture(50, 1, "", 0, 0), " 7    50      0    400000 e2e4 \n");
}

// xboard reads 100000 + N as mate in N moves and -100000 - N as mated in N.
TEST_F(ReportTest, MateScoresAreShownInXboardsMateConvention) {
  struct Case {
    int score, shown;
  } cases[] = {
      {SCORE_MATE - 1, 100001},  {SCORE_MATE - 3, 100002},  {SCORE_MATE, 100001},
      {SCORE_MATE_BOUND, 100000 + (SCORE_MATE - SCORE_MATE_BOUND + 1) / 2},
      {2 - SCORE_MATE, -100001}, {4 - SCORE_MATE, -100002}, {-SCORE_MATE, -100001},
      {SCORE_MATE_BOUND - 1, SCORE_MATE_BOUND - 1}, {-250, -250}, {0, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(XboardScore(c.score), c.shown) << c.score;
  // Shown in the line, mated in 2 for Black in analysis is White's mate in 2.
  nEngineMode = ENGINE_ANALYZING;
  EXPECT_EQ(Capture(4 - SCORE_MATE, 1, "", 0, 0), " 7 100002      0    400000 e2e4 e7e5 g1f3 \n");
}

// A level's few nodes over a long wait are below a thousand a second: the
// speed is then given in nodes per second, never as 0 KNPS.
TEST_F(ReportTest, SlowSpeedsAreGivenInNodesPerSecond) {
  State.nNodes = 90;
  const std::string line = Capture(12, 0, "", 0, 3000);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(\((\d+) NPS\)\n$)"))) << line;
  EXPECT_GE(std::stol(m[1].str()), 20) << line;   // 90 nodes in 3 s and a little more
  EXPECT_LE(std::stol(m[1].str()), 30) << line;
}

TEST_F(ReportTest, FinalLineGoesToTheServerWithTheMateCount) {
  nPost = 0;
  nKibitz = 1;
  EXPECT_EQ(Capture(32764, 0, "", 1, 0),
            "tellics kibitz  7 100002      0    400000 e2e4 e7e5 g1f3 \n\ntellics kibitz Mate in 1");
  // Mate with the move being played: nothing to announce; not final: no kibitz.
  EXPECT_EQ(Capture(32766, 0, "", 1, 0), "tellics kibitz  7 100001      0    400000 e2e4 \n\n");
  EXPECT_EQ(Capture(32764, 0, "", 0, 0), "");
  nKibitz = 0;
  nOpponentComputer = 1;
  EXPECT_EQ(Capture(100, 0, "", 1, 0), "tellics kibitz  7   100      0    400000 e2e4 e7e5 g1f3 \n\n");
}

TEST_F(ReportTest, LongLinesStopAtTheLastWholeMove) {
  State.currentPv.count = SEARCH_MAX_PLY;
  for (int k = 0; k < SEARCH_MAX_PLY; k++) State.currentPv.moves[k] = MakeTestMove(12, 4, MF_PROMOTION | QUEEN);
  State.nIterDepth = 128;
  State.nNodes = ~0ull;   // the widest node count
  nEngineMode = ENGINE_PONDERING;
  PonderMove = MakeTestMove(52, 60, MF_PROMOTION | KNIGHT);
  const std::string line = Capture(-32000, 0, "!", 0, 1);
  ASSERT_LT(line.size(), 512u);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_NE(line.find("(e2e1N) e7e8Q! e7e8Q "), std::string::npos) << line;
  EXPECT_NE(line.find(" KNPS)\n"), std::string::npos) << line;
  // Only whole moves: every move text is complete and followed by a blank.
  const std::string moves = line.substr(0, line.rfind('('));
  EXPECT_TRUE(std::regex_match(moves, std::regex(R"(128 -100383 +\d+ \d+ \(e2e1N\) e7e8Q! (e7e8Q )+)")))
      << line;
}

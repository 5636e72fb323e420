// The UCI info line as GUIs parse it, built in-process from a search record.
#include <regex>
#include <string>

#include "search/search_fixture.h"
#include "uci/uci.h"

// Prints a sample search record through PrintUciInfo with stdout captured and matches the text
// against one regex per case, which pins the order, spacing and optional fields of the line.
class InfoLineTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    SetSampleLine();
    State.nSelDepth = 15;
    State.nTbHits = 12;
  }
  void TearDown() override {
    // The cases write both of these, so they go back to zero before the base fixture tears down.
    nEgtbAvailable = 0;
    State.nPvIndex = 0;
    SearchTest::TearDown();
  }
};

TEST_F(InfoLineTest, FieldsBoundsLineNumberAndTablebaseHits) {
  struct Case {
    int score;
    const char *marker;
    int index;        // 0 the best line
    int tablebases;   // nEgtbAvailable
    const char *expected;
  };
  // Fills the %s of each pattern; speed and hash fill vary from run to run, so only digits are
  // asked for.
  const char *tail = R"( nodes 400000 nps \d+ hashfull \d+)";
  // The index counts from 0 and multipv from 1, so index 2 must print multipv 3.
  const Case cases[] = {
      {31, "", 0, 0, R"(info depth 7 seldepth 15 multipv 1 score cp 31%s time \d+ pv e2e4 e7e5 g1f3\n)"},
      {31, "!", 0, 0, R"(info depth 7 seldepth 15 multipv 1 score cp 31 lowerbound%s time \d+ pv e2e4 e7e5 g1f3\n)"},
      {-8, "?", 2, 0, R"(info depth 7 seldepth 15 multipv 3 score cp -8 upperbound%s time \d+ pv e2e4 e7e5 g1f3\n)"},
      {31, "", 1, 1, R"(info depth 7 seldepth 15 multipv 2 score cp 31%s tbhits 12 time \d+ pv e2e4 e7e5 g1f3\n)"},
      // A mate score ends the line at the mate.
      {SCORE_MATE - 1, "", 0, 0, R"(info depth 7 seldepth 15 multipv 1 score mate 1%s time \d+ pv e2e4\n)"},
  };
  for (const Case &c : cases) {
    nEgtbAvailable = c.tablebases;
    State.nPvIndex = c.index;
    testing::internal::CaptureStdout();
    PrintUciInfo(State, c.score, c.marker);
    const std::string line = testing::internal::GetCapturedStdout();
    char pattern[512];
    snprintf(pattern, sizeof pattern, c.expected, tail);
    // regex_match has to cover the whole output, so a stray tbhits field or a second line fails
    // the case.
    EXPECT_TRUE(std::regex_match(line, std::regex(pattern))) << line;
  }
}

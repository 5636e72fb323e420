// Perft against published counts (tests/board/perft.txt) and the divide output.
#include <cstring>
#include <sstream>

#include "board_fixture.h"
#include "support/test_env.h"

namespace {

// Compares Perft's leaf counts with the counts LoadPerftCases reads, with 20 and 400 for the start
// position, and with 1 at depth zero or below. A nonzero last argument asks for the divide
// listing, which goes to stdout and is captured there.
class PerftTest : public BoardTest {};

TEST_F(PerftTest, PublishedCountsAndPositionRestored) {
  std::vector<PerftCase> cases = LoadPerftCases();
  ASSERT_GE(cases.size(), 20u) << "perft.txt not found or short";
  // Keep the run short: the sanitizer build asserts the whole record after every move.
  const uint64_t maxLeaves = QuickTests() ? 200000 : 6000000;
  int run = 0;
  for (const PerftCase &c : cases) {
    Position pos;
    if (!LoadFen(c.fen.c_str(), pos)) continue;
    Position before = pos;
    for (auto [depth, leaves] : c.counts) {
      if (leaves > maxLeaves) continue;
      EXPECT_EQ(Perft(depth, pos, 0), leaves) << c.fen << " depth " << depth;
      ++run;
    }
    EXPECT_EQ(0, memcmp(&before, &pos, sizeof pos)) << c.fen;
  }
  // Cases dropped by LoadFen or by the leaf limit add nothing to run, so a test that compared
  // almost nothing fails here.
  EXPECT_GE(run, 20);
}

TEST_F(PerftTest, DivideListsRootMovesInGenerationOrder) {
  Position pos;
  SetStartPosition(pos);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Perft(2, pos, 1), 400u);
  std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> lines;
  std::stringstream s(out);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "    b1 to a3 = 20 nodes");
  // Four knight moves fill indexes 0 to 3, and a pawn's double step precedes its single step, so
  // a2a4 is index 4. Each root move leaves 20 replies, hence 20 * 20 = 400 in total.
  EXPECT_EQ(lines[4], "    a2 to a4 = 20 nodes");
  EXPECT_EQ(lines[19], "    h2 to h3 = 20 nodes");

  // Depth 1 is counted from the list: nothing printed.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Perft(1, pos, 1), 20u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(PerftTest, DepthBelowOneIsTheEmptyPath) {
  Position pos;
  SetStartPosition(pos);
  EXPECT_EQ(Perft(0, pos, 0), 1u);
  EXPECT_EQ(Perft(-7, pos, 1), 1u);
}

}  // namespace

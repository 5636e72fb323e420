// Helper threads beside the main search: they search, count their nodes,
// stop when told, and hand over a deeper, better line. The thread count is
// TOLVANE_TEST_THREADS (default 2), so that the thread-sanitizer run can try
// several.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "search/threads.h"
#include "search_fixture.h"

namespace {

int TestThreads() {
  const char *text = std::getenv("TOLVANE_TEST_THREADS");
  const int n = text ? std::atoi(text) : 2;
  return n >= 2 && n <= MAX_THREADS ? n : 2;
}

class ThreadsTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    savedThreads_ = nThreads;
    nThreads = TestThreads();
  }
  void TearDown() override {
    StopHelpers();
    nThreads = savedThreads_;
    nEngineCommand = COMMAND_NONE;
    SearchTest::TearDown();
  }

  static bool LegalInGame(const Move &m) {
    Move list[MAX_MOVES];
    return FindMove(list, GenerateMoves(GamePosition, list, 0), m) >= 0;
  }

 private:
  int savedThreads_ = 1;
};

}  // namespace

// The main search runs as usual while the helpers fill the shared table: it
// still finds the mate, and the helpers' nodes add to the count.
TEST_F(ThreadsTest, MainSearchFindsTheMateWhileHelpersRun) {
  SetGame("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
  StartHelpers();
  const int score = Think(5);
  StopHelpers();
  EXPECT_EQ(score, 32764);
  EXPECT_TRUE(Text(State.bestMove) == "a2a7" || Text(State.bestMove) == "b1b7") << Text(State.bestMove);
  EXPECT_GT(HelperNodes(), 0u);
  EXPECT_EQ(SearchedNodes(State), State.nNodes + HelperNodes());
}

// Helpers deepen without end until stopped: the main thread's stop (move now,
// abort) and the end of the think each end them.
TEST_F(ThreadsTest, HelpersStopWithTheMainThread) {
  SetGame("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  for (int command : {COMMAND_MOVE_NOW, COMMAND_ABORT, COMMAND_NONE}) {
    nEngineCommand = COMMAND_NONE;
    StartHelpers();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    nEngineCommand = command;
    const auto start = std::chrono::steady_clock::now();
    StopHelpers();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(5)) << command;
    EXPECT_FALSE(StopRequested() && command == COMMAND_NONE);
  }
}

// A helper that finished a deeper iteration with a better score supplies the
// move: a mate in three that a one-ply main search cannot see.
TEST_F(ThreadsTest, DeeperBetterHelperLineIsTaken) {
  SetGame("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1");   // White mates in three
  StartHelpers();
  // Until the helpers have finished iterations worth enough nodes to see the
  // mate (they publish their counts as each iteration ends); a loaded machine
  // may give them little time.
  const auto start = std::chrono::steady_clock::now();
  while (HelperNodes() < 200000 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  StopHelpers();
  ClearHashTables(1);   // what the helpers left in the table would show the mate at once
  Think(1);
  int score = State.nPrevScore;
  const int mainScore = score;
  ASSERT_LT(mainScore, SCORE_MATE_BOUND);
  // Not deeper than the helpers' reach: nothing changes.
  int unchanged = mainScore;
  EXPECT_FALSE(TakeBetterHelperLine(State, SEARCH_MAX_PLY, &unchanged));
  EXPECT_EQ(unchanged, mainScore);
  ASSERT_TRUE(TakeBetterHelperLine(State, 1, &score));
  EXPECT_GE(score, SCORE_MATE_BOUND);
  EXPECT_TRUE(LegalInGame(State.bestMove));
  EXPECT_TRUE(SameMove(State.currentPv.moves[0], State.bestMove));
  // A helper's move that is not legal in the game (the game moved on) is never taken.
  SetGame("7k/8/8/8/8/8/8/K7 w - - 0 1");
  score = -SCORE_MATE;
  EXPECT_FALSE(TakeBetterHelperLine(State, 1, &score));
}

namespace {

// A frame about the size of a search frame with its move list and lines.
constexpr size_t DEEP_FRAME_BYTES = 16384;
std::atomic<int> DeepHelperRuns{0};

// Recurses through frames deep frames, each of DEEP_FRAME_BYTES, as the
// deepest lines of a search do; returns something the frames hold, so that
// none of them can be left out.
__attribute__((noinline)) int DeepFrames(int frames) {
  volatile char frame[DEEP_FRAME_BYTES];
  frame[0] = (char)frames;
  frame[DEEP_FRAME_BYTES - 1] = 1;
  if (frames <= 1) return frame[0];
  return DeepFrames(frames - 1) + frame[DEEP_FRAME_BYTES - 1];
}

// A root search that runs, on a helper thread, as deep into its stack as
// three quarters of the main search's stack, and finds no move.
int DeepRootSearch(SearchState &s, int, int, int, PvRecord &pv, int) {
  pv.count = 0;
  if (!s.root) return 0;
  const int frames = (int)(SEARCH_STACK_BYTES / 4 * 3 / DEEP_FRAME_BYTES);
  if (DeepFrames(frames) != frames) ADD_FAILURE() << "frames lost";
  DeepHelperRuns++;
  return 0;
}

}  // namespace

// A helper runs on as large a stack as the main search: a line as deep as the
// main thread's stack allows does not overflow a helper's (a thread's default
// stack is 2 MB on Windows, 8 MB on Linux; a search frame takes some 17 KB).
TEST_F(ThreadsTest, HelpersRunOnTheMainSearchsStack) {
  SetGame("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  RootSearch = DeepRootSearch;
  DeepHelperRuns = 0;
  StartHelpers();
  const auto start = std::chrono::steady_clock::now();
  while (DeepHelperRuns < nThreads - 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  StopHelpers();
  EXPECT_GE(DeepHelperRuns.load(), nThreads - 1);
}

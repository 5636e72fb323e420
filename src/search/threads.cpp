// Helper threads of a think (Lazy SMP): started with the think's deepening,
// stopped and joined when it ends; the results of their finished iterations
// are kept for the choice of the move played.
#include "search/threads.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

// How long a helper that has reached the think's node limit sleeps between
// looks at the stop flag.
constexpr auto NODE_LIMIT_WAIT_STEP = std::chrono::milliseconds(1);

uint64_t NodeLimit = 0;                        // the running think's node limit (0: none)
std::atomic<uint64_t> MainNodes{0};            // the main thread's count as last published

uint64_t PublishedNodes() { return MainNodes.load(std::memory_order_relaxed) + HelperNodes(); }

// The main thread's polls of the running think: how many, and the tick of the
// last (0: none yet, so helpers of a search nobody polls never pause).
std::atomic<uint32_t> MainPolls{0};
std::atomic<uint32_t> MainPollTick{0};
// A main thread that has not polled for this long while input waits is starved.
constexpr uint32_t MAIN_POLL_LATE_MS = 50;
// A paused helper looks again this often, and goes on after at most this long.
constexpr auto HELPER_PAUSE_STEP = std::chrono::milliseconds(1);
constexpr int HELPER_PAUSE_STEPS = 100;

// Leaves the cores to the main thread until it polls, when it is late and input waits.
void YieldToLateMainPoll() {
  const uint32_t last = MainPollTick.load(std::memory_order_relaxed);
  if (last == 0 || (uint32_t)(TickCount() - last) < MAIN_POLL_LATE_MS || !InputPending()) return;
  const uint32_t polls = MainPolls.load(std::memory_order_relaxed);
  for (int i = 0; i < HELPER_PAUSE_STEPS && MainPolls.load(std::memory_order_relaxed) == polls && !StopRequested(); i++)
    std::this_thread::sleep_for(HELPER_PAUSE_STEP);
}

// A helper's report: no lines, no input; at the poll points it publishes its
// node and tablebase-hit counts, which the main thread adds to its own. Once
// the think's node limit is spent it searches no further: it waits for the
// main thread, which stops at its next poll, to end the think.
class HelperReport final : public SearchReport {
 public:
  HelperReport(std::atomic<uint64_t> &nodes, std::atomic<uint64_t> &tbHits) : nodes_(nodes), tbHits_(tbHits) {}
  void NewBestLine(const SearchState &, int, const char *) override {}
  void FinalMove(const SearchState &, const Move &, int) override {}
  void Poll(const SearchState &s) override {
    nodes_.store(s.nNodes, std::memory_order_relaxed);
    tbHits_.store(s.nTbHits, std::memory_order_relaxed);
    YieldToLateMainPoll();
    if (!NodeLimit || PublishedNodes() < NodeLimit) return;
    // A ponder search runs on past the limit, as the main thread does.
    while (!StopRequested() && nEngineMode.load(std::memory_order_relaxed) != ENGINE_PONDERING)
      std::this_thread::sleep_for(NODE_LIMIT_WAIT_STEP);
  }
  void RootMove(const SearchState &, const Move &, int) override {}

 private:
  std::atomic<uint64_t> &nodes_, &tbHits_;
};

// One helper thread and what it leaves behind. The record outlives the
// thread: the history table carries over from one think to the next.
struct Helper {
  int index = 0;                               // 1 .. nThreads - 1
  SearchState state;
  std::atomic<uint64_t> nodes{0};              // published node count
  std::atomic<uint64_t> tbHits{0};             // published tablebase hits
  HelperReport report{nodes, tbHits};
  int completedDepth = 0;                      // deepest finished iteration of this think
  int completedScore = SCORE_NONE;             // its score
  Move completedMove{};                        // its best move
  PvRecord completedPv{};                      // its line
  std::thread thread;
};

std::vector<std::unique_ptr<Helper>> Helpers;
RootSnapshot Root;                             // the think's root, read by every helper

// Helpers spread over the depths: odd helpers take the even depths from 2 on,
// even helpers the odd ones, so that with two threads one of them is an
// iteration ahead of the other and fills the table for it.
bool SkipsDepth(int index, int depth) { return depth > 1 && (depth + index) % 2 == 0; }

// Set once every helper of the think has been started: until then they wait,
// so that the main thread is not starved while it starts the others (with
// more threads than cores that took it seconds).
std::atomic<bool> bHelpersStarted{false};
constexpr auto HELPER_START_STEP = std::chrono::milliseconds(1);

void RunHelper(Helper &h) {
  while (!bHelpersStarted.load(std::memory_order_acquire) && !StopRequested())
    std::this_thread::sleep_for(HELPER_START_STEP);
  SearchState &s = h.state;
  ResetThinkState(s);
  s.root = &Root;
  s.report = &h.report;
  for (int depth = 1; depth <= SEARCH_MAX_PLY; depth++) {
    if (SkipsDepth(h.index, depth)) continue;
    s.nIterDepth = depth;
    const int score = SearchIteration(s);
    if (StopRequested()) break;
    if (s.currentPv.count == 0 && s.savedPv.count == 0) break;   // no legal move
    h.completedDepth = depth;
    h.completedScore = score;
    h.completedMove = s.bestMove;
    h.completedPv = s.savedPv;
    h.nodes.store(s.nNodes, std::memory_order_relaxed);
    h.tbHits.store(s.nTbHits, std::memory_order_relaxed);
  }
  h.nodes.store(s.nNodes, std::memory_order_relaxed);
  h.tbHits.store(s.nTbHits, std::memory_order_relaxed);
}

// A helper's thread runs the search on a stack as large as the main search's:
// a thread's default stack (2 MB on Windows) is too small for the deepest lines.
int RunHelperCall(void *helper) {
  RunHelper(*static_cast<Helper *>(helper));
  return 0;
}
void RunHelperOnSearchStack(Helper &h) { RunWithStack(RunHelperCall, &h, SEARCH_STACK_BYTES); }

}  // namespace

void StartHelpers(int threads, uint64_t nodeLimit) {
  if (threads < 1) threads = 1;
  if (threads > MAX_THREADS) threads = MAX_THREADS;
  const int wanted = threads - 1;
  while ((int)Helpers.size() > wanted) Helpers.pop_back();
  while ((int)Helpers.size() < wanted) {
    Helpers.push_back(std::make_unique<Helper>());
    Helpers.back()->index = (int)Helpers.size();
  }
  if (Helpers.empty()) return;

  Root.position = GamePosition;
  Root.setupSignature = SetupSignature;
  Root.tailCount = CopyGameTail(Root.tail);
  NodeLimit = nodeLimit;
  MainNodes.store(0, std::memory_order_relaxed);

  bStopHelpers = false;
  MainPollTick.store(0, std::memory_order_relaxed);
  bHelpersStarted.store(false, std::memory_order_relaxed);
  for (auto &h : Helpers) {
    h->completedDepth = 0;
    h->completedScore = SCORE_NONE;
    h->nodes.store(0, std::memory_order_relaxed);
    h->tbHits.store(0, std::memory_order_relaxed);
    h->thread = std::thread(RunHelperOnSearchStack, std::ref(*h));
  }
  bHelpersStarted.store(true, std::memory_order_release);
}

void StopHelpers() {
  bStopHelpers = true;
  for (auto &h : Helpers)
    if (h->thread.joinable()) h->thread.join();
  bStopHelpers = false;
}

uint64_t HelperNodes() {
  uint64_t total = 0;
  for (const auto &h : Helpers) total += h->nodes.load(std::memory_order_relaxed);
  return total;
}

uint64_t HelperTbHits() {
  uint64_t total = 0;
  for (const auto &h : Helpers) total += h->tbHits.load(std::memory_order_relaxed);
  return total;
}

void PublishMainNodes(const SearchState &s) { MainNodes.store(s.nNodes, std::memory_order_relaxed); }

bool TakeBetterHelperLine(SearchState &s, int depth, int *score) {
  const Helper *best = nullptr;
  for (const auto &h : Helpers) {
    if (h->completedDepth <= depth || h->completedPv.count < 1) continue;
    if (h->completedScore == SCORE_NONE || (*score != SCORE_NONE && h->completedScore <= *score)) continue;
    if (!best || h->completedDepth > best->completedDepth ||
        (h->completedDepth == best->completedDepth && h->completedScore > best->completedScore))
      best = h.get();
  }
  if (!best) return false;
  Move list[MAX_MOVES];
  const int count = GenerateMoves(GamePosition, list, 0);
  const int index = FindMove(list, count, best->completedMove);
  if (index < 0) return false;
  s.bestMove = list[index];
  s.currentPv = best->completedPv;
  s.savedPv = best->completedPv;
  *score = best->completedScore;
  return true;
}

void NoteMainPoll() {
  MainPolls.fetch_add(1, std::memory_order_relaxed);
  MainPollTick.store(TickCount() | 1, std::memory_order_relaxed);
}
